/*
 * Defines the row's construction and virtual destruction, both with default behaviour.
 */
#include "AppExtention/Convert/TitleDataView.h"

TitleDataView::TitleDataView() = default;

TitleDataView::~TitleDataView() = default;
