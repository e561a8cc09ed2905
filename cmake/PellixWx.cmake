# wxWidgets for the targets that use it. FindwxWidgets runs the wx-config
# script several times a call, and with a call in every folder that used
# the toolkit those runs were most of a configure (three minutes of
# twenty calls on a busy machine). Here each set of components is looked
# up once and kept as an interface library that the targets link.
#
#   pellix_link_wx(<target> <PUBLIC|PRIVATE|INTERFACE> <component>...)
function(pellix_link_wx target scope)
  set(components ${ARGN})
  list(SORT components)
  list(JOIN components _ key)
  set(wx pellix_wx_${key})
  if(NOT TARGET ${wx})
    find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${components})
    add_library(${wx} INTERFACE)
    target_include_directories(${wx} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(${wx} INTERFACE ${wxWidgets_DEFINITIONS})
    target_compile_options(${wx} INTERFACE ${wxWidgets_CXX_FLAGS})
    target_link_libraries(${wx} INTERFACE ${wxWidgets_LIBRARIES})
  endif()
  target_link_libraries(${target} ${scope} ${wx})
endfunction()
