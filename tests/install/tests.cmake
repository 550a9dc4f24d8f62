# The start check installs from the built setup folder (build/setup), so it is built first.
if(TARGET install_test_setupstart AND TARGET kvsetup_files)
  add_dependencies(install_test_setupstart kvsetup_files)
endif()
