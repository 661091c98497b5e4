# Checks that cmake/constgen.cmake names the file and the line of a bad line
# in data/const sources, and still reads a good pair. Run as
#   cmake -DCONSTGEN=<constgen.cmake> -DWORK=<scratch folder> -P constgen_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(good_texts "# texts\n0 = Hello; world [sic]\n\n5 = Bye\n")
set(good_manifest "# sets\nprogram = 9\nmanifest 0 = 1 2\nmanifest 1 = 1\nmanifest 2 = 2\n")

# Each case: name, texts, manifest, the start of the expected error (with
# TEXTS and MANIFEST standing for the files' paths), or "" when it builds.
set(case_names good texts_no_equals texts_id_too_high texts_crlf manifest_bad_line
               manifest_no_program)
set(good_texts_case "${good_texts}")
set(good_manifest_case "${good_manifest}")
set(good_expect "")
set(texts_no_equals_texts_case "# texts\n0 = a\n\nhello\n")
set(texts_no_equals_manifest_case "${good_manifest}")
set(texts_no_equals_expect "TEXTS:4: not an \"id = text\" line: hello")
set(texts_id_too_high_texts_case "0 = a;b\n1 = [c\n72 = d\n")
set(texts_id_too_high_manifest_case "${good_manifest}")
set(texts_id_too_high_expect "TEXTS:3: id 72 is not below 72")
set(texts_crlf_texts_case "0 = a\r\n1 = b\r\nbad\r\n")
set(texts_crlf_manifest_case "${good_manifest}")
set(texts_crlf_expect "TEXTS:3: not an \"id = text\" line: bad")
set(manifest_bad_line_texts_case "${good_texts}")
set(manifest_bad_line_manifest_case "# sets\nprogram = 9\n\nmanifest 3 = 1\n")
set(manifest_bad_line_expect "MANIFEST:4: unreadable line: manifest 3 = 1")
set(manifest_no_program_texts_case "${good_texts}")
set(manifest_no_program_manifest_case "manifest 0 = 1\n")
set(manifest_no_program_expect "MANIFEST: no program file id")

set(failed "")
foreach(name IN LISTS case_names)
  set(texts_text "${${name}_texts_case}")
  set(manifest_text "${${name}_manifest_case}")
  set(texts "${WORK}/${name}-texts.txt")
  set(manifest "${WORK}/${name}-manifest.txt")
  file(WRITE "${texts}" "${texts_text}")
  file(WRITE "${manifest}" "${manifest_text}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DTEXTS=${texts}" "-DMANIFEST=${manifest}"
            "-DOUT=${WORK}/${name}.inc" -P "${CONSTGEN}"
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  string(REPLACE "TEXTS" "${texts}" expect "${${name}_expect}")
  string(REPLACE "MANIFEST" "${manifest}" expect "${expect}")
  # CMake wraps long messages: compare with every run of spaces as one.
  string(REGEX REPLACE "[ \t\r\n]+" " " error "${error}")
  if(expect STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failed "${name}: did not build: ${error}\n")
    endif()
  else()
    string(FIND "${error}" "${expect}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      string(APPEND failed "${name}: expected \"${expect}\", got: ${error}\n")
    endif()
  endif()
endforeach()

# The good pair keeps a text with ";" and brackets whole.
file(READ "${WORK}/good.inc" generated)
string(FIND "${generated}" "\"Hello; world [sic]\"" at)
if(at EQUAL -1)
  string(APPEND failed "good: the text with \";\" and brackets is not whole\n")
endif()
file(REMOVE_RECURSE "${WORK}")
if(NOT failed STREQUAL "")
  message(FATAL_ERROR "${failed}")
endif()
