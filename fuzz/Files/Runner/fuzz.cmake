# The asset-block loader over in-memory blocks. Seeds are blocks written by the
# asset writer; test_runner_form regenerates them (QUILL_WRITE_SEEDS=1).
quill_add_fuzz_target(fuzz_runner_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_Runner_Form.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/loader_corpus SECONDS 20
  REACHES ProcessChunks)
# The seeds of every sound kind and page format reach their loaders and
# decoders through the chunk walk.
foreach(reach "Audio_PrepareSound;sounds" "CSound::LoadFromChunk;sounds_legacy" "ReadPNG_Decode;page_png"
              "JPEG_Decode;page_jpeg" "DDS_Parse;page_dds" "Shader_Compile;shaders")
  list(GET reach 0 symbol)
  list(GET reach 1 seed)
  quill_fuzz_reaches(fuzz_runner_form ${symbol} SEED ${CMAKE_CURRENT_LIST_DIR}/loader_corpus/${seed}.win)
endforeach()
# The ".zzdebug" reader, and the readers of "options.ini" ([DEFAULT],
# [Windows] and the virtual buttons), in a loaded game.
quill_add_fuzz_target(fuzz_debug_info SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_debug_info.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/debug_info_corpus REACHES DebugInfo_Load)
quill_add_fuzz_target(fuzz_options_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_options_ini.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/options_ini_corpus REACHES IO_LoadVirtualButtons)
