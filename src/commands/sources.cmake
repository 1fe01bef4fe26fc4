# Sources of the command logic, shared with the fuzz build (fuzz/CMakeLists.txt).
set(HOST_COMMANDS_SOURCES
  text.cpp
  gbk.cpp
  base64.cpp
  export_file.cpp
  records.cpp
  receipt.cpp
  file_io.cpp
  commands.cpp)
