/*
 * The process-wide pane pointers; each reads null until set and after its pane is destroyed.
 */
#include "browser/BrowserPanes.h"

CPanePointer<IFolderNavigator> g_pBrowseBar;
CPanePointer<IFolderDisplay> g_pPathBar;
CPanePointer<IFolderList> g_pFileList;
CPanePointer<IImageBasketPane> g_pImageBasketBar;
CPanePointer<IImageBasket> g_pPendingList;
CPanePointer<IPicturePreview> g_pPreviewBar;
