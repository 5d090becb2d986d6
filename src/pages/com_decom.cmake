target_sources(quarnel_pages PRIVATE
  com_decom.cpp com_decom.h
  file_times_${platform}.cpp file_times.h
  join_strings.cpp join_strings.h
  message_box.cpp message_box.h
  program_folder.cpp program_folder.h
  translator_run.cpp translator_run.h
  translator_run_platform.h translator_run_${platform}.cpp)
