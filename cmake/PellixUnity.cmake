# Batched compilation: most of a file's compile time goes to the headers
# it includes (the standard library, wxWidgets, GoogleTest) and to the
# GoogleTest code every test file instantiates, so a target's C++ files
# are compiled a few at a time, one compiler run for a batch that
# includes them (ps_tests: a quarter of the CPU time of file by file).
#
#   pellix_unity_batches()   (once, at the end of the top-level CMakeLists)
#
# Files compiled together share one translation unit: two file-local
# helpers (static, or in an anonymous namespace) with one name in one
# target clash. So only the targets of PELLIX_UNITY_TARGETS, whose files
# are known to compile together, are batched; a target joins the list
# once such clashes in it are renamed away.
#
# CMake's own UNITY_BUILD names the included files by absolute path, so a
# batch would compile to a different cached object in every checkout. The
# batches written here name them relative to the batch, which keeps the
# compiler cache shared between checkouts at different paths (build
# folders inside the checkout, as the presets make them).
#
# A file stays out of the batches when it is generated, lies outside the
# checkout, or has SKIP_UNITY_BUILD_INCLUSION set.
set(PELLIX_UNITY_TARGETS
  platform_tests ps_tests ps_peer_tests lokadis_search_tests lokadis_search_peer_tests
  graphics_tests graphics_peer_tests gdi_tests gdi_peer_tests
  ps_filters_tests ps_filters_peer_tests
  dvi_page_tests preview_window_tests
  lokadis_tests editor_tests
  fontconv_type1_tests writers_tests
  gui_ops_tests preview_pane_tests scrivla_prolog_gui_tests
  clipboard_gui_tests clipboard_tests editor_peer_tests psedit_peer_tests psedit_tests
  spell_peer_tests spell_tests spelling_commands_tests
  console_frame_tests console_session_tests console_view_tests control_bars_tests
  dialog_menu_tests installed_menus_tests marlet_prolog_tests pswin_tests shell_core_tests
  shell_window_tests
  dvi_export_tests dvi_ps_target_tests dvi_ps_text_tests dvi_font_peer_tests dvi_page_peer_tests
  dvi_unit_tests dvi_texpk_peer_tests dvi_texpk_tests preview_family_tests preview_layout_tests
  preview_font_making_tests orvane_peer_tests
  fontconv_convert_peer_tests fontconv_convert_tests fontconv_device_text_peer_tests
  fontconv_embed_tests fontconv_type1_peer_tests fontconv_truetype_peer_tests
  fontconv_truetype_tests image_cache_tests wxgc_driver_tests writers_peer_tests
  ps_filter_streams_peer_tests image_compare_tests ps_differential_tests lokadis_peer_tests
  fetchy_download_tests fetchy_program_tests guidara_fetchy_tests guidara_installation_tests
  guidara_peer_tests guidara_program_tests guidara_tests guidara_window_tests message_view_tests
  message_window_tests refkeep_bitmap_tests refkeep_citation_tests refkeep_command_tests
  refkeep_db_tests refkeep_dialog_tests refkeep_peer_tests refkeep_report_tests
  refkeep_widget_tests refkeep_window_tests setup_download_tests sevok_dvi_peer_tests
  sevok_viewer_tests
  confinement_peer_tests export_links_peer_tests hostile_documents_peer_tests
  page_state_peer_tests print_file_peer_tests writer_screen_fonts_peer_tests
  pellix_gui_ops pellix_shell pellix_dvi pellix_graphics pellix_ps
  pellix_refkeep_ui pellix_guidara pellix_fetchy orvane_core pellix_shell_core pellix_message_view
  pellix_gdi pellix_writers_objects pellix_preview pellix_console_view pellix_scrivla_app
  pellix_preview_layout pellix_fontconv_type1 pellix_writers pellix_editor
  lokadis_objects pellix_fontconv_truetype pellix_ps_filters pellix_refkeep_db pellix_platform
  pellix_fontconv_convert pellix_image_cache pellix_dvi_engine pellix_preview_ops pellix_dvi_render
  pellix_console_core pellix_marlet_core pellix_widgets pellix_sevok_core
  pellix_dvi_search pellix_guidara_ui psrender pellix_dvi_export dvirender psexport lokadis_search
  pellix_wxgc_driver pellix_pswin pellix_console_app fetchy fontconv texincr_session
  pellix_program_kit pellix_image_compare lokadis_message_window image_cache_worker
  orvane_unit_tests pellix_textview pellix_fontconv_embed pellix_marlet pellix_sevok dviexport
  maklet pellix_setup)
set(PELLIX_UNITY_BATCH_SIZE 16 CACHE STRING "How many files one batch compiles")

function(_pellix_unity_batch_target target)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  # Files batch only with files of the same compile options of their own:
  # one list of files per set of options, named by the options' index.
  set(option_sets "")
  foreach(source IN LISTS sources)
    set(path "${source}")
    if(NOT source MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${path}")
      set(path "${source_dir}/${source}")
    endif()
    set(take FALSE)
    if(path MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS "${path}")
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE inside)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
      get_source_file_property(generated "${path}" TARGET_DIRECTORY ${target} GENERATED)
      get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(inside AND NOT in_build AND NOT generated AND NOT skip)
        set(take TRUE)
      endif()
    endif()
    if(take)
      get_source_file_property(options "${path}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
      if(NOT options)
        set(options "")
      endif()
      # A list holds no lone empty item: the key always has a prefix.
      string(REPLACE ";" " " options_key "options:${options}")
      list(FIND option_sets "${options_key}" set_index)
      if(set_index EQUAL -1)
        list(LENGTH option_sets set_index)
        list(APPEND option_sets "${options_key}")
        set(options_${set_index} "${options}")
        set(batched_${set_index} "")
      endif()
      list(APPEND batched_${set_index} "${path}")
    else()
      list(APPEND kept "${source}")
    endif()
  endforeach()

  set(dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(note "// Generated by CMake (cmake/PellixUnity.cmake) for ${target}.\n")
  set(batch_files "")
  list(LENGTH option_sets set_count)
  if(set_count EQUAL 0)
    return()
  endif()
  set(number 0)
  math(EXPR last_set "${set_count} - 1")
  foreach(set_index RANGE ${last_set})
    set(batched ${batched_${set_index}})
    list(LENGTH batched count)
    if(count LESS 2)
      list(APPEND kept ${batched})
      continue()
    endif()
    math(EXPR last "${count} - 1")
    foreach(first RANGE 0 ${last} ${PELLIX_UNITY_BATCH_SIZE})
      list(SUBLIST batched ${first} ${PELLIX_UNITY_BATCH_SIZE} members)
      set(content "${note}")
      foreach(path IN LISTS members)
        file(RELATIVE_PATH relative ${dir} "${path}")
        string(APPEND content "#include \"${relative}\"\n")
      endforeach()
      set(batch_file ${dir}/batch_${number}.cpp)
      math(EXPR number "${number} + 1")
      # Rewritten only when its list changes, so a new configure run does
      # not recompile every batch.
      set(old "")
      if(EXISTS ${batch_file})
        file(READ ${batch_file} old)
      endif()
      if(NOT old STREQUAL content)
        file(WRITE ${batch_file} "${content}")
      endif()
      if(options_${set_index})
        set_source_files_properties(${batch_file} TARGET_DIRECTORY ${target}
          PROPERTIES COMPILE_OPTIONS "${options_${set_index}}")
      endif()
      list(APPEND batch_files ${batch_file})
    endforeach()
  endforeach()
  if(NOT batch_files)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
endfunction()

function(pellix_unity_batches)
  foreach(target IN LISTS PELLIX_UNITY_TARGETS)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "PELLIX_UNITY_TARGETS names ${target}, which is no target")
    endif()
    _pellix_unity_batch_target(${target})
  endforeach()
endfunction()
