# The snapshot windows: the window frmSnap1 to frmSnap16, taking a still,
# the slot tables, the caption time, the windows' arrangement and the
# snapshot files (private temporary files, safe save).
target_sources(app_liveview PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frm_snapshot.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_snapshot.h
  ${CMAKE_CURRENT_LIST_DIR}/snapshot_arrangement.cpp ${CMAKE_CURRENT_LIST_DIR}/snapshot_arrangement.h
  ${CMAKE_CURRENT_LIST_DIR}/snapshot_files.cpp ${CMAKE_CURRENT_LIST_DIR}/snapshot_files.h
  ${CMAKE_CURRENT_LIST_DIR}/snapshot_slots.cpp ${CMAKE_CURRENT_LIST_DIR}/snapshot_slots.h
  ${CMAKE_CURRENT_LIST_DIR}/snapshot_taking.cpp ${CMAKE_CURRENT_LIST_DIR}/snapshot_taking.h
  ${CMAKE_CURRENT_LIST_DIR}/snapshot_time.cpp ${CMAKE_CURRENT_LIST_DIR}/snapshot_time.h)
