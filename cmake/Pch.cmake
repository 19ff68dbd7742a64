# Precompiled headers, shared across targets.
#
# Most of the build's time goes into parsing the same Qt and standard headers again in
# every source. Five host targets precompile them once each (cmake/pch/*.h), and every
# other target of the tree reuses one of them: the one whose Qt modules it has.
#
# GCC takes a precompiled header only when every macro it was built with is defined the
# same way in the source that uses it, so a host is built with the fewest module macros
# (QT_CORE_LIB; QT_GUI_LIB; QT_WIDGETS_LIB; GTEST_HAS_PTHREAD) and a target uses the
# richest host whose macros it all has. Where a choice is wrong GCC parses the header text
# instead and -Winvalid-pch says so (an error under KESTROVA_WERROR, as in CI).
#
# Not for clang (the fuzz tree): it checks the macros the other way round.

option(KESTROVA_PCH "Precompile the common Qt and standard headers once for all targets" ON)

set(_kestrova_pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)

function(_kestrova_pch_host name header)
    add_library(${name} OBJECT ${_kestrova_pch_dir}/leer.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
    # The Sql headers without QT_SQL_LIB, so that targets without Qt Sql can use the host.
    target_include_directories(${name} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Sql,INTERFACE_INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(${name} PRIVATE ${_kestrova_pch_dir}/${header})
endfunction()

# The targets whose usage requirements (compile definitions above all) reach <target>:
# what it links, and what those pass on, without the link-only entries of static libraries.
function(_kestrova_usage_closure target out)
    set(seen "")
    get_target_property(queue ${target} LINK_LIBRARIES)
    if(NOT queue)
        set(queue "")
    endif()
    set(steps 0)
    while(queue AND steps LESS 10000)
        math(EXPR steps "${steps} + 1")
        list(POP_FRONT queue current)
        if(current MATCHES "^\\$<" OR current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            list(APPEND queue ${aliased})
            continue()
        endif()
        get_target_property(passed ${current} INTERFACE_LINK_LIBRARIES)
        if(passed)
            list(APPEND queue ${passed})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_kestrova_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _kestrova_targets_below(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once at the end of the top CMakeLists.txt, when every target exists.
function(kestrova_share_precompiled_headers)
    if(NOT KESTROVA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    _kestrova_pch_host(kestrova_pch_core core.h Qt6::Core)
    _kestrova_pch_host(kestrova_pch_gui gui.h Qt6::Gui)
    _kestrova_pch_host(kestrova_pch_widgets widgets.h Qt6::Widgets)
    set(hosts kestrova_pch_core kestrova_pch_gui kestrova_pch_widgets)
    if(TARGET GTest::gtest)
        _kestrova_pch_host(kestrova_pch_gtest_core gtest_core.h Qt6::Core GTest::gtest)
        _kestrova_pch_host(kestrova_pch_gtest_widgets gtest_widgets.h Qt6::Widgets GTest::gtest)
        list(APPEND hosts kestrova_pch_gtest_core kestrova_pch_gtest_widgets)
    endif()

    _kestrova_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target IN_LIST hosts OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(own OR reused)
            continue()
        endif()
        _kestrova_usage_closure(${target} uses)
        set(has_gtest OFF)
        if("GTest::gtest" IN_LIST uses OR "GTest::GTest" IN_LIST uses)
            set(has_gtest ON)
        endif()
        if("Qt6::Widgets" IN_LIST uses)
            set(host kestrova_pch_widgets)
            if(has_gtest AND TARGET kestrova_pch_gtest_widgets)
                set(host kestrova_pch_gtest_widgets)
            endif()
        elseif(has_gtest AND TARGET kestrova_pch_gtest_core)
            set(host kestrova_pch_gtest_core)
        elseif("Qt6::Gui" IN_LIST uses)
            set(host kestrova_pch_gui)
        elseif("Qt6::Core" IN_LIST uses)
            set(host kestrova_pch_core)
        else()
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM ${host})
    endforeach()
endfunction()
