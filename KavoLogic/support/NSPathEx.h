#pragma once
// The program's well-known folders.

#include <QString>

struct NSPathEx {
    static QString homePath();
    // The user's temporary folder, cleaned of redundant separators.
    static QString tempPath();
    // The data folder of the program (GenericDataLocation + "/KavoTrader"), the same text for the
    // whole run. The parent folder is created here; the folder itself is created by KLDataCenter.
    static QString docPath();
    static QString appPath();
    // docPath() + "/private": files only this user may read. Created (with docPath) as 0700 and put
    // back to 0700 when found with other bits; a symlink or a non-folder there is left alone.
    static QString privatePath();
    // Creates path (its parent must exist) as a 0700 folder or puts an existing one back to 0700.
    // False when it cannot, or when path is a symlink or not a folder (which is left alone).
    static bool ensurePrivateFolder(const QString& path);
};
