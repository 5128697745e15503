# The game built to WebAssembly with Emscripten: the page, one file that
# holds the game, and the same game as a command for Node on standard input
# and output. Both stand on the web channels, which wait for their host with
# ASYNCIFY; the game runs when its host calls main, so that the host learns of
# its return. Both are made as small as they can be: the fewer bytes the
# page holds, the sooner a browser shows it. Emscripten's small allocator
# (emmalloc) does for a game that allocates little, and the runtime reads no
# more of its hosts' Module than the two things they give it.

set(web_link_options -Oz -sTEXTDECODER=2 -sSUPPORT_ERRNO=0 -sASYNCIFY -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=ccall
    -sFILESYSTEM=0 -sMALLOC=emmalloc "-sINCOMING_MODULE_JS_API=[wasmBinary,onRuntimeInitialized]")

# Emscripten's JavaScript tools stand on acorn, and so does the step after
# linking (web/build/make_pages.js): in Emscripten's own node_modules, or, in
# Debian's emscripten, only where Debian keeps it, and only when told.
set(node_path ${EMSCRIPTEN_ROOT_PATH}/node_modules)
if(EXISTS /usr/share/nodejs/acorn)
    string(APPEND node_path ":/usr/share/nodejs")
endif()
if(DEFINED ENV{NODE_PATH})
    string(APPEND node_path ":$ENV{NODE_PATH}")
endif()
set(js_tools_env ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})

# The page's favicon, PERUKO_FAVICON.
include(${PROJECT_SOURCE_DIR}/cmake/icon.cmake)

# The page: the shell (web/page/peruko-quiz.html) with the page's own
# script inside, and the game with the page's console inside its script, as
# the command has its harness; the script by job, one file each, in
# web/script/. The two lists below are the one place that orders them: the
# page's own (web/script/page/), one inline script, and the console's
# parts (web/script/console/), each put before Emscripten's script, in its
# scope, after those it stands on. A new file of either is a name in its
# list, and the name it defines one among the globals of its folder in
# eslint.config.cjs.
# The game is linked as a script and its wasm, in a folder of its own, away
# from the command's script; the step after, web/build/make_pages.js, puts
# both into the shell gzipped, seals the page with its policy and makes the
# site from it. The page unpacks them and makes the game (PerukoQuiz) after
# its first frame, handing it the wasm, which it compiles as it starts,
# without a fetch of its own, which the policy refuses.
set(page_shell ${PROJECT_BINARY_DIR}/peruko-quiz-shell.html)
set(page_script "")
foreach(part module elements policy input site start)
    set(file ${PROJECT_SOURCE_DIR}/web/script/page/${part}.js)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    string(APPEND page_script "${text}")
endforeach()
set(PERUKO_PAGE_SCRIPT "${page_script}")
configure_file(${PROJECT_SOURCE_DIR}/web/page/peruko-quiz.html ${page_shell} @ONLY)
set(page_console "")
set(pre_js "")
foreach(part code_page_932 kept_lines learning_platform transcript console_host)
    set(file ${PROJECT_SOURCE_DIR}/web/script/console/${part}.js)
    list(APPEND page_console ${file})
    # One option each: a plain --pre-js given twice would be given once.
    list(APPEND pre_js "SHELL:--pre-js ${file}")
endforeach()
set_target_properties(peruko-quiz PROPERTIES
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/page
    CXX_LINKER_LAUNCHER "${js_tools_env}"
    LINK_DEPENDS "${page_console}")
target_link_options(peruko-quiz PRIVATE ${web_link_options} -sENVIRONMENT=web -sWASM_ASYNC_COMPILATION=0
    -sMODULARIZE=1 -sEXPORT_NAME=PerukoQuiz ${pre_js})

# The site, for a static host: index.html, the same page, with its manifest,
# its icons and the worker that keeps it all for offline play
# (web/page/service-worker.js), and the host's files, which say who may frame it
# (PERUKO_FRAME_ANCESTORS); nginx's file goes beside the site, in nginx/,
# since nginx reads nothing from the site's folder and every other host
# would serve it from there. Without the icons' PNGs there is no site, only
# the page.
find_program(NODE NAMES node nodejs REQUIRED)
set(site_dir ${PROJECT_BINARY_DIR}/site)
set(nginx_file ${PROJECT_BINARY_DIR}/nginx/peruko-quiz.conf)
set(make_pages ${PROJECT_SOURCE_DIR}/web/build/make_pages.js)
set(site_files "")
set(site_steps "")
set(site_argument "")
if(PERUKO_SITE_ICONS)
    set(site_files ${site_dir}/index.html ${site_dir}/service-worker.js ${site_dir}/manifest.webmanifest
        ${site_dir}/_headers ${site_dir}/.htaccess ${nginx_file})
    set(site_steps
        COMMAND ${CMAKE_COMMAND} -E make_directory ${site_dir}/icons
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/page/manifest.webmanifest ${site_dir}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PERUKO_SITE_ICONS} ${site_dir}/icons)
    set(site_argument ${site_dir} ${nginx_file})
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/peruko-quiz.html ${site_files}
    ${site_steps}
    # frame_ancestors: the setting's sources as CMakeLists.txt checked them.
    # A new setting is a new command, which the build tool runs again.
    COMMAND ${js_tools_env} ${NODE} ${make_pages} --frame-ancestors=${frame_ancestors}
        ${page_shell} $<TARGET_FILE:peruko-quiz> $<TARGET_FILE:peruko-quiz-node>
        ${PROJECT_BINARY_DIR}/peruko-quiz.html ${site_argument}
    DEPENDS ${page_shell} peruko-quiz peruko-quiz-node ${make_pages} ${PROJECT_SOURCE_DIR}/web/build/stop_at_first_read.js
        ${PROJECT_SOURCE_DIR}/web/build/headers.js ${PROJECT_SOURCE_DIR}/web/page/service-worker.js
        ${PROJECT_SOURCE_DIR}/web/page/manifest.webmanifest ${PERUKO_SITE_ICONS}
    VERBATIM)
add_custom_target(pages ALL DEPENDS ${PROJECT_BINARY_DIR}/peruko-quiz.html ${site_files})

# The page for a school's learning platform, as two SCORM packages, 1.2 and
# 2004 4th Edition, in scorm12/ and scorm2004/: each the page, the schemas
# of web/scorm/schemas that its manifest names, and the manifest, which
# web/build/make_packages.js writes with this project's version. dist zips
# each folder as it stands.
set(make_packages ${PROJECT_SOURCE_DIR}/web/build/make_packages.js)
file(GLOB scorm_schemas CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/scorm/schemas/1.2/*
    ${PROJECT_SOURCE_DIR}/web/scorm/schemas/2004/*)
set(scorm_files "")
foreach(package scorm12 scorm2004)
    list(APPEND scorm_files ${PROJECT_BINARY_DIR}/${package}/imsmanifest.xml ${PROJECT_BINARY_DIR}/${package}/peruko-quiz.html)
endforeach()
add_custom_command(OUTPUT ${scorm_files}
    COMMAND ${NODE} ${make_packages} --version=${PROJECT_VERSION} ${PROJECT_BINARY_DIR}/peruko-quiz.html
        ${PROJECT_SOURCE_DIR}/web/scorm/schemas ${PROJECT_BINARY_DIR}
    DEPENDS ${PROJECT_BINARY_DIR}/peruko-quiz.html ${make_packages} ${scorm_schemas}
    VERBATIM)
# After the pages target, so that the page's command runs there alone, not
# again here at the same time.
add_custom_target(scorm_packages ALL DEPENDS ${scorm_files})
add_dependencies(scorm_packages pages)

# The command: node peruko-quiz.js.
set(node_host ${PROJECT_SOURCE_DIR}/web/node/node_host.js)
add_executable(peruko-quiz-node ${game_main})
target_link_libraries(peruko-quiz-node PRIVATE quiz)
set_target_properties(peruko-quiz-node PROPERTIES
    OUTPUT_NAME peruko-quiz
    SUFFIX .js
    CXX_LINKER_LAUNCHER "${js_tools_env}"
    LINK_DEPENDS ${node_host})
# One file, the wasm inside the script.
target_link_options(peruko-quiz-node PRIVATE ${web_link_options} -sENVIRONMENT=node -sSINGLE_FILE=1 --pre-js ${node_host})
