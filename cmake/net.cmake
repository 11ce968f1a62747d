# The download benchmark runs against the loopback test server.
if(TARGET download_bench AND TARGET test_support)
  target_link_libraries(download_bench PRIVATE test_support)
endif()
