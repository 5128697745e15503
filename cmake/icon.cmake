# One icon, drawn once as packaging/peruko-quiz.svg, made into what each
# platform shows: PNGs in the hicolor theme beside the SVG on Linux, an .ico
# in the Windows program's resources with its version and manifest, for the
# page the SVG itself as a data URL, PERUKO_FAVICON, and for the site's
# manifest the SVG, PNGs and a maskable PNG, PERUKO_SITE_ICONS. The PNGs and
# the .ico need rsvg-convert (Debian: librsvg2-bin) and, for the .ico,
# icotool (icoutils); where they are missing, those are left out with a
# message.
set(PERUKO_ICON ${PROJECT_SOURCE_DIR}/packaging/peruko-quiz.svg)

find_program(RSVG_CONVERT rsvg-convert)
set(icon_dir ${PROJECT_BINARY_DIR}/icons)

# The icon at `size` pixels square, as icons/SIZE.png, or as icons/NAME.png
# from another drawing: render_icon(SIZE [FROM SVG NAME]).
function(render_icon size)
    cmake_parse_arguments(PARSE_ARGV 1 icon "" "" FROM)
    set(svg ${PERUKO_ICON})
    set(name ${size})
    if(icon_FROM)
        list(GET icon_FROM 0 svg)
        list(GET icon_FROM 1 name)
    endif()
    add_custom_command(OUTPUT ${icon_dir}/${name}.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${icon_dir}/${name}.png ${svg}
        DEPENDS ${svg}
        VERBATIM)
endfunction()

if(EMSCRIPTEN)
    # Percent-encoded where a URL in an HTML attribute needs it.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PERUKO_ICON})
    file(READ ${PERUKO_ICON} PERUKO_FAVICON)
    foreach(escape "%;%25" "#;%23" "\";%22" "<;%3C" ">;%3E" "\n;%0A")
        list(GET escape 0 character)
        list(GET escape 1 code)
        string(REPLACE "${character}" "${code}" PERUKO_FAVICON "${PERUKO_FAVICON}")
    endforeach()
    string(PREPEND PERUKO_FAVICON "data:image/svg+xml,")

    # The site's: the SVG, PNGs at 192 and 512 pixels, and a maskable PNG,
    # which a phone's launcher crops to its own shape, showing for sure only
    # the circle of 40% of the width around the centre. The icon's letter
    # tiles reach 37 units from the centre of its 64, beyond that circle's
    # 25.6, so the maskable one is the drawing scaled by 0.68 about its
    # centre onto a square of the icon's ground, its first fill.
    set(PERUKO_SITE_ICONS "")
    if(RSVG_CONVERT)
        file(READ ${PERUKO_ICON} drawing)
        string(REGEX MATCH "fill=\"(#[0-9A-Fa-f]+)\"" ground "${drawing}")
        set(ground ${CMAKE_MATCH_1})
        string(REGEX REPLACE "^.*<svg[^>]*>(.*)</svg>.*$" "\\1" drawing "${drawing}")
        # Its own rounded ground, scaled, would leave a faint edge on the square.
        string(REGEX REPLACE "<rect [^>]*fill=\"${ground}\"/>" "" drawing "${drawing}")
        set(maskable ${icon_dir}/maskable.svg)
        file(CONFIGURE OUTPUT ${maskable} CONTENT [[<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect width="64" height="64" fill="@ground@"/>
  <g transform="translate(32 32) scale(0.68) translate(-32 -32)">@drawing@</g>
</svg>
]] @ONLY)
        render_icon(192)
        render_icon(512)
        render_icon(512 FROM ${maskable} maskable-512)
        set(PERUKO_SITE_ICONS ${PERUKO_ICON} ${icon_dir}/192.png ${icon_dir}/512.png ${icon_dir}/maskable-512.png)
    else()
        message(STATUS "rsvg-convert is missing (Debian: librsvg2-bin): the page is made without its site")
    endif()
    return()
endif()

if(WIN32)
    find_program(ICOTOOL icotool)
    set(PERUKO_ICON_RESOURCE "")
    if(RSVG_CONVERT AND ICOTOOL)
        # 256 pixels goes in as PNG, as Windows keeps its largest size.
        foreach(size 16 32 48 256)
            render_icon(${size})
        endforeach()
        add_custom_command(OUTPUT ${icon_dir}/peruko-quiz.ico
            COMMAND ${ICOTOOL} --create --output=${icon_dir}/peruko-quiz.ico
                ${icon_dir}/16.png ${icon_dir}/32.png ${icon_dir}/48.png --raw=${icon_dir}/256.png
            DEPENDS ${icon_dir}/16.png ${icon_dir}/32.png ${icon_dir}/48.png ${icon_dir}/256.png
            VERBATIM)
        set(PERUKO_ICON_RESOURCE "1 ICON \"${icon_dir}/peruko-quiz.ico\"")
    else()
        message(STATUS "rsvg-convert or icotool is missing (Debian: librsvg2-bin icoutils): the program has no icon")
    endif()
    set(PERUKO_MANIFEST ${PROJECT_BINARY_DIR}/peruko-quiz.exe.manifest)
    configure_file(packaging/peruko-quiz.exe.manifest.in ${PERUKO_MANIFEST} @ONLY)
    configure_file(packaging/peruko-quiz.rc.in peruko-quiz.rc @ONLY)
    enable_language(RC)
    target_sources(peruko-quiz PRIVATE ${PROJECT_BINARY_DIR}/peruko-quiz.rc)
    set(resource_files ${PERUKO_MANIFEST})
    if(PERUKO_ICON_RESOURCE)
        list(APPEND resource_files ${icon_dir}/peruko-quiz.ico)
    endif()
    set_source_files_properties(${PROJECT_BINARY_DIR}/peruko-quiz.rc PROPERTIES OBJECT_DEPENDS "${resource_files}")
    if(MSVC)
        # The manifest is the resources' own; the linker makes none.
        target_link_options(peruko-quiz PRIVATE /MANIFEST:NO)
    endif()
else()
    set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    install(FILES ${PERUKO_ICON} DESTINATION ${hicolor}/scalable/apps)
    if(RSVG_CONVERT)
        foreach(size 48 128)
            render_icon(${size})
            install(FILES ${icon_dir}/${size}.png DESTINATION ${hicolor}/${size}x${size}/apps RENAME peruko-quiz.png)
        endforeach()
        # Made with the program, so that an install after any build of it
        # finds them.
        target_sources(peruko-quiz PRIVATE ${icon_dir}/48.png ${icon_dir}/128.png)
    else()
        message(STATUS "rsvg-convert is missing (Debian: librsvg2-bin): only the scalable icon is installed")
    endif()
endif()
