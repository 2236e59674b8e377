# Tests of Velmora/slideshow (templates, renderers, frame engine) and Velmora/Transition, with
# their fixtures in Velmora/support; run against the sets in Velmora/Resources.
set(VELMORA_SLIDESHOW_TESTS_SLIDESHOW
    Velmora/slideshow/AutoTimePlayerTest.cpp
    Velmora/slideshow/RenderControllerTest.cpp
    Velmora/slideshow/ShippedTemplatesTest.cpp
    Velmora/slideshow/SlideshowContactSheetsTest.cpp
    Velmora/slideshow/SlideshowRenderControllerTest.cpp
)
set(VELMORA_SLIDESHOW_TESTS_TRANSITION
    Velmora/Transition/TransitionManagerTest.cpp
    Velmora/Transition/TransitionQtzRendererTest.cpp
)
set(VELMORA_SLIDESHOW_TESTS_SUPPORT
    Velmora/support/SlideshowFixtures.cpp
    Velmora/support/SlideshowFixtures.h
)
velmora_test(VelmoraSlideshow
    SOURCES ${VELMORA_SLIDESHOW_TESTS_SLIDESHOW} ${VELMORA_SLIDESHOW_TESTS_TRANSITION} ${VELMORA_SLIDESHOW_TESTS_SUPPORT}
    LIBRARIES VelmoraSlideshow GeneratedSet)
target_include_directories(VelmoraSlideshowTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Velmora)
target_compile_definitions(VelmoraSlideshowTests PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
