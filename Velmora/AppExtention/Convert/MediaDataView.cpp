/*
 * Defines the row's defaulted constructor and virtual destructor out of line.
 */
#include "AppExtention/Convert/MediaDataView.h"

MediaDataView::MediaDataView() = default;

MediaDataView::~MediaDataView() = default;
