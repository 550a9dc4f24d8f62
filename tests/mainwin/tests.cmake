# The argument recorder that the user-command tests start as "a program".
add_executable(kv_argv_recorder ${CMAKE_CURRENT_LIST_DIR}/helpers/argvrecorder.cpp)
set_target_properties(kv_argv_recorder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
if(TARGET mainwin_test_usercmd)
  add_dependencies(mainwin_test_usercmd kv_argv_recorder)
  target_compile_definitions(mainwin_test_usercmd PRIVATE
    KV_ARGV_RECORDER="${CMAKE_BINARY_DIR}/tests/kv_argv_recorder")
endif()
if(TARGET config_test_realbuttonbar)
  add_dependencies(config_test_realbuttonbar kv_argv_recorder kdmicons kdmzip16 winsock)
  target_compile_definitions(config_test_realbuttonbar PRIVATE
    KV_ARGV_RECORDER="${CMAKE_BINARY_DIR}/tests/kv_argv_recorder")
endif()
if(TARGET config_test_barpictures)
  add_dependencies(config_test_barpictures kdmicons)
endif()
