# The slideshow template library, its renderers and frame engine, and the transition
# catalogue: sources of the application library, built for now as a library of their own.
# Folders by layer: slideshow <- Transition.

set(VELMORA_SLIDESHOW_RENDER
    slideshow/AutoTimePlayer.cpp
    slideshow/AutoTimePlayer.h
    slideshow/QuartzController.cpp
    slideshow/QuartzController.h
    slideshow/QuartzItem.cpp
    slideshow/QuartzItem.h
    slideshow/RenderController.cpp
    slideshow/RenderController.h
    slideshow/SlideshowLog.cpp
    slideshow/SlideshowLog.h
    slideshow/SlideshowRenderController.cpp
    slideshow/SlideshowRenderController.h
    slideshow/SlideshowRenderer.cpp
    slideshow/SlideshowRenderer.h
    slideshow/TolvaneRenderer.cpp
    slideshow/TolvaneRenderer.h
)
set(VELMORA_TRANSITION
    Transition/QuartzRenderManager.cpp
    Transition/QuartzRenderManager.h
    Transition/QuartzRenderManagerSortDelegate.h
    Transition/TransitionManager.cpp
    Transition/TransitionManager.h
    Transition/TransitionQtzRenderer.cpp
    Transition/TransitionQtzRenderer.h
)

list(TRANSFORM VELMORA_SLIDESHOW_RENDER PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM VELMORA_TRANSITION PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(VelmoraSlideshow STATIC ${VELMORA_SLIDESHOW_RENDER} ${VELMORA_TRANSITION})
target_include_directories(VelmoraSlideshow PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(VelmoraSlideshow PUBLIC Platform Corvexa Qt6::Gui)
