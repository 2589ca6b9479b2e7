/*
 * Creates picture views, either empty or from a path, and returns null when that path fails to
 * load.
 */
#include "engine/ui/ImageView.h"

std::unique_ptr<ImageView> ImageView::Create(const std::string& strPath)
{
    auto pView = std::make_unique<ImageView>();
    if (!pView->SetTexture(strPath)) return nullptr;
    return pView;
}

std::unique_ptr<ImageView> ImageView::Create()
{
    return std::make_unique<ImageView>();
}
