smsjobs_add_bench(data_bench SOURCES data_bench.cpp
  LIBS smsjobs_jobs smsjobs_widgets smsjobs_data smsjobs_json Qt6::Widgets)
