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
