# The key-route tests send real key and mouse events through Qt's test library.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET platform_vcl_test_keyroute)
  target_link_libraries(platform_vcl_test_keyroute PRIVATE Qt6::Test)
endif()
