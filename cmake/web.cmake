# The game built to WebAssembly with Emscripten: the page, one file that
# holds the game, and the same game as a command for Node on standard input
# and output. Both stand on the web channels, which wait for their host with
# ASYNCIFY; the game runs when its host calls main, so that the host learns of
# its return.

# The wasm goes inside the script, and the script inside the page.
set(web_link_options -Os -sASYNCIFY -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=ccall -sFILESYSTEM=0 -sSINGLE_FILE=1)

# Debian's emscripten finds its JavaScript tools' modules (acorn) only where
# Debian keeps them, and only when told.
set(link_launcher "")
if(EXISTS /usr/share/nodejs/acorn)
    set(node_path /usr/share/nodejs)
    if(DEFINED ENV{NODE_PATH})
        string(APPEND node_path ":$ENV{NODE_PATH}")
    endif()
    set(link_launcher ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})
endif()

# The page's favicon, PERUKO_FAVICON.
include(${PROJECT_SOURCE_DIR}/cmake/icon.cmake)

# The page: the shell's console, with its script (web/page.js) inside, around
# the game. emcc writes a page's script
# beside it before it takes it in, so the page is linked in a folder of its
# own, away from the command's script, and copied out.
set(page_shell ${PROJECT_BINARY_DIR}/peruko-quiz-shell.html)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/page.js)
file(READ ${PROJECT_SOURCE_DIR}/web/page.js PERUKO_PAGE_SCRIPT)
configure_file(${PROJECT_SOURCE_DIR}/web/peruko-quiz.html ${page_shell} @ONLY)
set_target_properties(peruko-quiz PROPERTIES
    SUFFIX .html
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/page
    CXX_LINKER_LAUNCHER "${link_launcher}"
    LINK_DEPENDS ${page_shell})
# The HTML stays as written: Debian's emscripten fails to minify a shell.
target_link_options(peruko-quiz PRIVATE ${web_link_options} -sENVIRONMENT=web --shell-file ${page_shell} -sMINIFY_HTML=0)
add_custom_command(TARGET peruko-quiz POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:peruko-quiz> ${PROJECT_BINARY_DIR}/peruko-quiz.html
    VERBATIM)

# The command: node peruko-quiz.js.
set(node_host ${PROJECT_SOURCE_DIR}/web/node_host.js)
add_executable(peruko-quiz-node src/main.cpp)
target_link_libraries(peruko-quiz-node PRIVATE quiz)
set_target_properties(peruko-quiz-node PROPERTIES
    OUTPUT_NAME peruko-quiz
    SUFFIX .js
    CXX_LINKER_LAUNCHER "${link_launcher}"
    LINK_DEPENDS ${node_host})
target_link_options(peruko-quiz-node PRIVATE ${web_link_options} -sENVIRONMENT=node --pre-js ${node_host})
