# A steering profile ("*.vdb", "*.cfg") read for a label and the model name.
# The reader is built in alone (it needs only the platform paths and Qt Core).
pelvan_add_fuzzer(fuzz_vehicle_profile fuzz_vehicle_profile.cpp LIBS pelvan_platform pelvan_utilities Qt6::Core)
target_sources(fuzz_vehicle_profile PRIVATE ${CMAKE_SOURCE_DIR}/source/core/GUI/VehicleProfiles.cpp)
