#pragma once
// Tests and creates folder paths for the batch output page.

#include <QString>

class CFolderMaker {
public:
    virtual ~CFolderMaker() = default;

    // True when the path names an existing folder.
    static bool IsExistingDirectory(const QString& path);
    // Creates the whole path, shallowest missing folder first. Refuses a relative path (it
    // would depend on the program's working folder). False also when the folder does not
    // exist afterwards, so a run never starts into a folder that could not be made.
    static bool CreateDirectoryPath(const QString& path);
};
