// Linked into the page's WebAssembly programs: their standard streams are
// the page's terminal panel, through two functions the page gives the
// module.  Module.readInput(max) gives a promise of at most max bytes of
// standard input, none at its end; the program waits for it, as the C
// reader waits at a terminal (Asyncify).  Module.writeOutput(fd, bytes)
// gets every write to standard output (1) or standard error (2) as the
// program makes it.
mergeInto(LibraryManager.library, {
  fd_read__deps: ['$Asyncify'],
  fd_read: function (fd, iov, iovcnt, pnum) {
    // Every read sleeps, even when bytes are there already: Asyncify's
    // rewind into the C library's read must find the state it unwound.
    return Asyncify.handleSleep(function (wakeUp) {
      var size = 0;
      for (var i = 0; i < iovcnt; i++) size += HEAPU32[(iov + i * 8 + 4) >> 2];
      var bytes = fd === 0 ? Module.readInput(size) : Promise.resolve(null);
      bytes.then(function (got) {
        if (got === null) {
          wakeUp(8); // EBADF
          return;
        }
        var at = 0;
        for (var i = 0; i < iovcnt && at < got.length; i++) {
          var ptr = HEAPU32[(iov + i * 8) >> 2];
          var len = HEAPU32[(iov + i * 8 + 4) >> 2];
          var part = got.subarray(at, at + len);
          HEAPU8.set(part, ptr);
          at += part.length;
        }
        HEAPU32[pnum >> 2] = at;
        wakeUp(0);
      });
    });
  },
  fd_write: function (fd, iov, iovcnt, pnum) {
    if (fd !== 1 && fd !== 2) return 8; // EBADF
    var written = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAPU32[(iov + i * 8) >> 2];
      var len = HEAPU32[(iov + i * 8 + 4) >> 2];
      if (len > 0) Module.writeOutput(fd, HEAPU8.slice(ptr, ptr + len));
      written += len;
    }
    HEAPU32[pnum >> 2] = written;
    return 0;
  },
});
