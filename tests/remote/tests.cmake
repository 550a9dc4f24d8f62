# The sockets binding's tests load the real library from the program folder and one that lacks
# an entry point from a folder of its own (both under the name LoadLibrary looks for).
add_library(kvtest_partialsock SHARED ${CMAKE_CURRENT_LIST_DIR}/partial_winsock.cpp)
set_target_properties(kvtest_partialsock PROPERTIES OUTPUT_NAME winsock CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/partialsock)
if(TARGET remote_test_winsock)
  add_dependencies(remote_test_winsock winsock kvtest_partialsock)
  target_compile_definitions(remote_test_winsock PRIVATE
    KV_PARTIAL_WINSOCK_DIR="${CMAKE_BINARY_DIR}/tests/partialsock")
endif()
# The FTP transport's tests load the sockets library from the program folder.
if(TARGET remote_test_tovinftp)
  add_dependencies(remote_test_tovinftp winsock)
endif()
if(TARGET peers_test_ftp_vsftpd)
  add_dependencies(peers_test_ftp_vsftpd winsock)
endif()
if(TARGET remote_test_httpclient)
  add_dependencies(remote_test_httpclient winsock)
endif()
if(TARGET remote_test_realremote)
  add_dependencies(remote_test_realremote winsock)
endif()
# The port layer's tests start a second copy of it on the other end of a virtual cable.
add_executable(kvtest_cableecho ${CMAKE_CURRENT_LIST_DIR}/cable_echo.cpp)
target_include_directories(kvtest_cableecho PRIVATE ${KV_ROOT})
target_link_libraries(kvtest_cableecho PRIVATE ${KV_TEST_LIBS} ZLIB::ZLIB)
set_target_properties(kvtest_cableecho PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
if(TARGET remote_test_lptport)
  add_dependencies(remote_test_lptport kvtest_cableecho)
  target_compile_definitions(remote_test_lptport PRIVATE KV_CABLE_ECHO="$<TARGET_FILE:kvtest_cableecho>")
endif()
