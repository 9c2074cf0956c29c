# The Debian package's changelog, made from NEWS when configuring, so that
# it says what NEWS says of each release.  A release of NEWS, as GNU writes
# them:
#
#   * Noteworthy changes in release VERSION (YYYY-MM-DD) [STATUS]
#
#   ** Heading
#
#     Paragraph, indented.
#
# gives one entry, newest first as in NEWS, of its version and its date, in
# which each heading is a "*" item with its paragraphs as "-" items under
# it (a paragraph before any heading is a "*" item), filled within 79
# columns.  GNU's heading of a release not yet made, "release ?.?
# (????-??-??) [?]", gives none.

# news_fill(TEXT FIRST INDENT OUT): TEXT's words filled within 79 columns
# after the prefix FIRST, and INDENT on the lines after, appended to OUT.
# Sentences end in two blanks, as in NEWS, where a line ends one too.
function(news_fill text first indent out)
  string(REGEX REPLACE "([.!?])\n" "\\1  " text "${text}")
  string(REPLACE "\n" " " text "${text}")
  string(STRIP "${text}" text)
  set(filled "")
  set(line "${first}")
  set(gap "")
  while(NOT text STREQUAL "")
    string(REGEX MATCH "^[^ ]+" word "${text}")
    string(LENGTH "${word}" length)
    string(SUBSTRING "${text}" ${length} -1 text)
    string(REGEX MATCH "^ +" blanks "${text}")
    string(LENGTH "${blanks}" run)
    string(SUBSTRING "${text}" ${run} -1 text)
    string(LENGTH "${line}${gap}${word}" width)
    if(width GREATER 79 AND NOT gap STREQUAL "")
      string(APPEND filled "${line}\n")
      set(line "${indent}${word}")
    else()
      string(APPEND line "${gap}${word}")
    endif()
    if(run GREATER 1)
      set(gap "  ")
    else()
      set(gap " ")
    endif()
  endwhile()
  set(${out} "${${out}}${filled}${line}\n" PARENT_SCOPE)
endfunction()

# news_date(YEAR MONTH DAY OUT): the date as a changelog has it (RFC 2822,
# as date -R writes it), its weekday by Sakamoto's method.
function(news_date year month day out)
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(shifts 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month} - 1")
  list(GET shifts ${m} shift)
  list(GET months ${m} name)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR w "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${shift} + ${day}) % 7")
  list(GET weekdays ${w} weekday)
  set(${out} "${weekday}, ${day} ${name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# The paragraph read so far, as an item of the entry's body.
macro(news_paragraph)
  if(NOT paragraph STREQUAL "")
    if(heading)
      news_fill("${paragraph}" "    - " "      " body)
    else()
      news_fill("${paragraph}" "  * " "    " body)
    endif()
    set(paragraph "")
  endif()
endmacro()

# The release read so far, as an entry of the changelog.
macro(news_entry)
  news_paragraph()
  if(NOT version STREQUAL "")
    if(body STREQUAL "")
      message(FATAL_ERROR "${news}: release ${version} says nothing")
    endif()
    if(NOT entries STREQUAL "")
      string(APPEND entries "\n")
    endif()
    string(APPEND entries
      "${package} (${version}) unstable; urgency=medium\n\n${body}\n"
      " -- ${maintainer}  ${date}\n")
  endif()
  set(version "")
  set(body "")
  set(heading FALSE)
endmacro()

# news_changelog(NEWS CHANGELOG PACKAGE MAINTAINER NEWEST): writes the
# changelog of PACKAGE, signed by MAINTAINER, and sets NEWEST to the version
# of its first entry (empty where NEWS has none).  Text outside a release
# (the title) is left out.
function(news_changelog news changelog package maintainer newest)
  set(release "^\\* Noteworthy changes in release ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)( \\[.*\\])?$")
  set(unreleased "^\\* Noteworthy changes in release \\?\\.\\? \\(\\?\\?\\?\\?-\\?\\?-\\?\\?\\) \\[\\?\\]$")
  set(entries "")
  set(first "")
  set(paragraph "")
  set(version "")
  set(body "")
  set(heading FALSE)
  set(number 0)
  file(READ ${news} text)
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    math(EXPR number "${number} + 1")
    if(line MATCHES "^\\* ")
      news_entry()
      if(line MATCHES "${release}")
        set(version ${CMAKE_MATCH_1})
        if(CMAKE_MATCH_3 LESS 1 OR CMAKE_MATCH_3 GREATER 12
           OR CMAKE_MATCH_4 LESS 1 OR CMAKE_MATCH_4 GREATER 31)
          message(FATAL_ERROR "${news}:${number}: no such date: ${line}")
        endif()
        news_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
        if(first STREQUAL "")
          set(first ${version})
        endif()
      elseif(NOT line MATCHES "${unreleased}")
        message(FATAL_ERROR "${news}:${number}: not a release's heading, "
          "\"* Noteworthy changes in release VERSION (YYYY-MM-DD) [stable]\": "
          "${line}")
      endif()
    elseif(line MATCHES "^\\*\\* (.*)")
      set(title "${CMAKE_MATCH_1}")
      news_paragraph()
      news_fill("${title}" "  * " "    " body)
      set(heading TRUE)
    elseif(line MATCHES "^ *$")
      news_paragraph()
    else()
      string(STRIP "${line}" line)
      string(APPEND paragraph "${line}\n")
    endif()
  endwhile()
  news_entry()
  file(WRITE ${changelog} "${entries}")
  set(${newest} "${first}" PARENT_SCOPE)
endfunction()
