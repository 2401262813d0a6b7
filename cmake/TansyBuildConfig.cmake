# tansy_build_config: the compiler settings every target of the project shares (warnings, Qt
# hygiene, the version header). Each library and program links it explicitly;
# tansy_link_build_config() still links it to every target at the end of the configure step, so
# the targets Qt adds (resource objects) and one added later without it get it too.

add_library(tansy_build_config INTERFACE)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tansy_build_config INTERFACE
    -Wall -Wextra -Wnon-virtual-dtor -Wshadow -Wold-style-cast)
  if(TANSY_WERROR)
    target_compile_options(tansy_build_config INTERFACE -Werror)
  endif()
elseif(MSVC)
  target_compile_options(tansy_build_config INTERFACE /W4 /utf-8 /permissive-)
  if(TANSY_WERROR)
    target_compile_options(tansy_build_config INTERFACE /WX)
  endif()
endif()

# Signals and slots by Q_SIGNALS / Q_SLOTS / Q_EMIT only (the words stay free for code).
target_compile_definitions(tansy_build_config INTERFACE QT_NO_KEYWORDS)

# Text stays QString from end to end: no silent conversion of a QString to bytes nor of bytes to
# a QString (literals are QStringLiteral, QLatin1String, u'x'), no URL parsed behind the reader's
# back, no narrowing in signal connections. Concatenations build the string once (never keep the
# result of a "+" of strings in an `auto`: it holds references to its parts).
#
# Tests keep the casts from ASCII: their hundreds of literal lists and comparisons
# (QStringList{"a", "b"}, QCOMPARE(text, "...")) would be rewritten for no fault found. A target
# whose folder sets TANSY_ASCII_LITERALS (tests/ does) compiles without QT_NO_CAST_FROM_ASCII and
# with every other setting here.
define_property(TARGET PROPERTY TANSY_ASCII_LITERALS INHERITED
  BRIEF_DOCS "Allow string literals to convert to QString"
  FULL_DOCS "Set on the tests' folder: QT_NO_CAST_FROM_ASCII is left out for its targets.")
target_compile_definitions(tansy_build_config INTERFACE
  QT_NO_CAST_TO_ASCII
  $<$<NOT:$<BOOL:$<TARGET_PROPERTY:TANSY_ASCII_LITERALS>>>:QT_NO_CAST_FROM_ASCII>
  QT_USE_QSTRINGBUILDER
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH)

# The version of project() as constants the program reads (TansyVersion.h).
set(TANSY_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TansyVersion.h.in ${TANSY_GENERATED_DIR}/TansyVersion.h @ONLY)
target_include_directories(tansy_build_config INTERFACE ${TANSY_GENERATED_DIR})

function(tansy_link_build_config dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${t} PRIVATE tansy_build_config)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tansy_link_build_config(${sub})
  endforeach()
endfunction()
