/*
 * Defines the row's constructor and virtual destructor, both with default behaviour.
 */
#include "AppExtention/Convert/DVDPageDataView.h"

DVDPageDataView::DVDPageDataView() = default;

DVDPageDataView::~DVDPageDataView() = default;
