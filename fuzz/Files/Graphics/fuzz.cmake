# The model text file reader over arbitrary bytes; seeds are saved models
# (written by tests/Files/Graphics/model3d_file.py) and damaged ones.
quill_add_fuzz_target(fuzz_model_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_model_load.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/model_corpus
  REACHES C3DModel::Load)
