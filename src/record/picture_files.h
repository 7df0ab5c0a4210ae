// Whether this build writes -o's GIF and PNG files: the native one does,
// with giflib and libpng; the WASI build has neither and writes raw
// frames only (no_picture_files.cpp stands for both writers there).
#pragma once

bool picture_files_built();
