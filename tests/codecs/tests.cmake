# Codec libraries that lack one entry point, for the binding's "absent" rule: built into a folder
# of their own that the binding tests take as the program folder.
if(TARGET kvwin)
  set(KV_PARTIAL_CODECS ${CMAKE_BINARY_DIR}/tests/partial-codecs)
  foreach(lib kdarjlzh kdmzip16)
    add_library(partial_${lib} SHARED ${CMAKE_CURRENT_LIST_DIR}/partial_${lib}.cpp)
    target_include_directories(partial_${lib} PRIVATE ${KV_ROOT})
    target_link_libraries(partial_${lib} PRIVATE kvwin)
    set_target_properties(partial_${lib} PROPERTIES OUTPUT_NAME ${lib}
      LIBRARY_OUTPUT_DIRECTORY ${KV_PARTIAL_CODECS})
  endforeach()
endif()

# The two deliverables export only their calls and link only what they use.
if(TARGET kdarjlzh AND TARGET kdmzip16)
  set(KV_CODEC_RUNTIME "^(libkvwin\\.so|libstdc\\+\\+\\.so\\.6|libgcc_s\\.so\\.1|libc\\.so\\.6|libm\\.so\\.6)$")
  add_test(NAME codec_library_kdarjlzh_exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:kdarjlzh>
      "-DEXPORTS=GETUNPACKDLLVERSION\;GETARJSUPPORTEDMETHODS\;UNARJFILE\;GETLZHSUPPORTEDMETHODS\;UNLZHFILE\;WEP"
      "-DALLOWED=${KV_CODEC_RUNTIME}" -P ${CMAKE_CURRENT_LIST_DIR}/check_library.cmake)
  add_test(NAME codec_library_kdmzip16_exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:kdmzip16>
      "-DEXPORTS=FILE_COMPRESS\;STARTDEFLATE\;DEFLATECHUNK\;DONEDEFLATE\;UPDATEONLYCRC\;WEP"
      "-DALLOWED=^(libz\\.so\\.1|libkvwin\\.so|libstdc\\+\\+\\.so\\.6|libgcc_s\\.so\\.1|libc\\.so\\.6|libm\\.so\\.6)$"
      -P ${CMAKE_CURRENT_LIST_DIR}/check_library.cmake)
endif()
