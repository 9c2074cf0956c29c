# The Debian changelog that package/changelog.cmake makes of a NEWS: a case
# per row, its NEWS and the changelog expected byte for byte, or the error
# expected.
#
#   cmake -DSOURCE=SOURCE-DIR -DWORK=DIR -P tests/changelog.cmake
#
# Each case runs in a cmake of its own, which this script is too (given
# NEWS), as an error stops the whole script.
include(${SOURCE}/package/changelog.cmake)
if(DEFINED NEWS)
  news_changelog(${NEWS} ${WORK}/changelog ulohy "U <u@example.org>" newest)
  file(APPEND ${WORK}/changelog "newest: ${newest}\n")
  return()
endif()

set(cases sections two unreleased heading date)

# Headings as items, their paragraphs under them, filled within 79 columns
# (the first line is 79); a sentence's two blanks kept, and put where a
# line of NEWS ends it.
set(sections_news [=[
ulohy NEWS

* Noteworthy changes in release 1.1 (2027-01-04) [stable]

** The programs

  rootsolve reads a fourth number, and says so where the line has more than
  four.
  The others stay as they were.  Nothing else changes in them, nor in the
  manual pages, which were already right.

  vrh, shorter.
]=])
set(sections_changelog [=[
ulohy (1.1) unstable; urgency=medium

  * The programs
    - rootsolve reads a fourth number, and says so where the line has more than
      four.  The others stay as they were.  Nothing else changes in them, nor
      in the manual pages, which were already right.
    - vrh, shorter.

 -- U <u@example.org>  Mon, 04 Jan 2027 00:00:00 +0000
newest: 1.1
]=])

# Releases newest first, a paragraph without a heading as an item; the
# weekdays of a leap day and of a century that is no leap year.
set(two_news [=[
* Noteworthy changes in release 2.0 (2100-03-01) [stable]

  Two.

* Noteworthy changes in release 1.0 (2000-02-29) [stable]

  One.
]=])
set(two_changelog [=[
ulohy (2.0) unstable; urgency=medium

  * Two.

 -- U <u@example.org>  Mon, 01 Mar 2100 00:00:00 +0000

ulohy (1.0) unstable; urgency=medium

  * One.

 -- U <u@example.org>  Tue, 29 Feb 2000 00:00:00 +0000
newest: 2.0
]=])

# GNU's heading of a release not yet made gives no entry.
set(unreleased_news [=[
* Noteworthy changes in release ?.? (????-??-??) [?]

** Not yet

  Work in progress.

* Noteworthy changes in release 1.0 (2026-12-25) [stable]

  One.
]=])
set(unreleased_changelog [=[
ulohy (1.0) unstable; urgency=medium

  * One.

 -- U <u@example.org>  Fri, 25 Dec 2026 00:00:00 +0000
newest: 1.0
]=])

set(heading_news "ulohy NEWS\n\n* Changes in 1.1\n\n  One.\n")
set(heading_error "NEWS:3: not a release's heading")
set(date_news "* Noteworthy changes in release 1.1 (2027-13-01) [stable]\n\n  One.\n")
set(date_error "NEWS:1: no such date")

foreach(case IN LISTS cases)
  set(dir ${WORK}/${case})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/NEWS "${${case}_news}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DWORK=${dir}
            -DNEWS=${dir}/NEWS -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(DEFINED ${case}_error)
    string(REGEX REPLACE "\n *" " " errors "${errors}")
    string(FIND "${errors}" "${${case}_error}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${case}: not the error \"${${case}_error}\" "
                         "(status ${status}): ${errors}")
    endif()
    continue()
  endif()
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${case}: failed: ${errors}")
    continue()
  endif()
  file(READ ${dir}/changelog made)
  if(NOT made STREQUAL "${${case}_changelog}")
    message(SEND_ERROR "${case}: the changelog is\n${made}\nnot\n"
                       "${${case}_changelog}")
  endif()
endforeach()
