# The screen-saver test puts a stand-in service on a private session bus.
if(TARGET platform_win16_test_sysparams)
  target_link_libraries(platform_win16_test_sysparams PRIVATE Qt6::DBus)
endif()
