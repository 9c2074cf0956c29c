# Makes the guide's page from docs/navod.md: cmark's HTML inside the page's
# own head, style sheet and icon.  cmark leaves out any raw HTML of the source (it
# writes a comment in its place), and the wrapping has no script and no
# inline style, so the guide holds under the page's Content-Security-Policy.
#
#   cmake -DCMARK=cmark -DINPUT=docs/navod.md -DOUTPUT=page/navod.html -P navod.cmake
execute_process(COMMAND ${CMARK} ${INPUT} OUTPUT_VARIABLE body
                COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${OUTPUT} [[<!doctype html>
<html lang="cs">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Návod k programům ulohy</title>
<link rel="stylesheet" href="style.css">
<link rel="icon" href="icon.svg" type="image/svg+xml">
</head>
<body>
<nav aria-label="Stránky"><p><a href="index.html">Zpět na programy</a></p></nav>
<main class="guide">
]] "${body}" [[</main>
</body>
</html>
]])
