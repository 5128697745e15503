# Who may show the site inside a frame of their own: the sources of the
# site's frame-ancestors, as PERUKO_FRAME_ANCESTORS gives them. The value is
# written into nginx's and Apache's configuration as well as into a header,
# so only the plain forms of a source pass, in an alphabet that cannot end a
# quoted string, a directive or a line in any of them, nor split a CMake
# list:
#   'none', alone;
#   'self';
#   a scheme, such as https:;
#   a host, [scheme://]host or *.host, then :port or :*, then a /path.
# A nonce, a hash or any other keyword means nothing to frame-ancestors.
# The two keywords are taken without their single quotes as well, and
# written with them: CMake takes a pair of single quotes around a whole
# value for its own quoting, given with -D or read back from the cache, so
# that the default 'none' comes back as none; and none or self as a host is
# never what a school means.

set(frame_ancestors_scheme "[A-Za-z][A-Za-z0-9+.-]*")
set(frame_ancestors_host "(\\*\\.)?[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*")
set(frame_ancestors_host_source
    "^(${frame_ancestors_scheme}://)?${frame_ancestors_host}(:([0-9]+|\\*))?(/[A-Za-z0-9._~/-]*)?$")

# Sets `sources_out` to the value's sources, one space between each, the
# keywords quoted, and `problem_out` to what is wrong with it, empty where
# nothing is.
function(frame_ancestors_sources value sources_out problem_out)
    set(sources "")
    set(problem "")
    string(REGEX MATCH "[^A-Za-z0-9 \t'*.:/+~_-]" stray "${value}")
    string(REGEX MATCHALL "[^ \t]+" words "${value}")
    list(TRANSFORM words REPLACE "^(none|self)$" "'\\1'")
    if(NOT stray STREQUAL "")
        if(stray STREQUAL "\n" OR stray STREQUAL "\r")
            set(stray "a line break")
        else()
            set(stray "'${stray}'")
        endif()
        set(problem "${stray} cannot be in a source here")
    elseif(NOT words)
        set(problem "it is empty: 'none' is the setting that lets no site frame the game")
    elseif("'none'" IN_LIST words AND NOT words STREQUAL "'none'")
        set(problem "'none' stands alone, with no other source")
    else()
        foreach(word IN LISTS words)
            if(NOT (word STREQUAL "'none'" OR word STREQUAL "'self'" OR word MATCHES "^${frame_ancestors_scheme}:$"
                    OR word MATCHES "${frame_ancestors_host_source}"))
                set(problem "${word} is not a source that may frame the site")
                break()
            endif()
        endforeach()
        list(JOIN words " " sources)
    endif()
    set(${sources_out} "${sources}" PARENT_SCOPE)
    set(${problem_out} "${problem}" PARENT_SCOPE)
endfunction()
