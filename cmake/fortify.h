/* Read before any other header (-include), so that the C library's checked
   functions are chosen.  They need optimisation, and a level given on the
   command line or built into the compiler wins. */
#if defined(__OPTIMIZE__) && !defined(_FORTIFY_SOURCE)
#define _FORTIFY_SOURCE 2
#endif
