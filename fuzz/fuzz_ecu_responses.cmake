# The ECU's answers during an upload: DM15 responses, transport control and
# address claims in every state of the uploader.
pelvan_add_fuzzer(fuzz_ecu_responses fuzz_ecu_responses.cpp LIBS pelvan_fwupload pelvan_can pelvan_utilities Qt6::Core)
