/*
 * Implements Session's handling of the current file. adoptFile, becomeUntitled and clearFile each
 * set the path, the untitled flag and the lock together, then send the new caption through
 * hooks.setCaption. adoptFile also makes the file's folder the data folder and adds the path to
 * the latest-files list, which addLatestFile updates. The remaining free helpers pass messages and
 * redraws through the session's prompter and hooks.
 */
#include "commands/session.h"

#include <algorithm>
#include <filesystem>

namespace quivra {

namespace fs = std::filesystem;

// The undo history's size budget is taken from the preferences once, at construction.
Session::Session(ScheduleData &dataSet, Settings &programSettings, SettingsPaths settingsPaths,
                 Prompter &dialogs, const Clock &systemClock, Progress &progressSink)
    : data(dataSet), settings(programSettings), paths(std::move(settingsPaths)), prompter(dialogs),
      clock(systemClock), progress(progressSink),
      history(undoBudgetBytes(programSettings.preferences.undoBudget))
{}

ChangeLog Session::changeLog() const
{
    // Returns a copy with the opened file's log first and the history's steps after it; neither
    // source is changed.
    ChangeLog log = openedLog;
    const ChangeLog steps = history.stepLog();
    log.insert(log.end(), steps.begin(), steps.end());
    return log;
}

std::string Session::caption() const
{
    std::string text = "Quivra";
    if (!m_currentFile.empty())
        text += " - " + fs::path(m_currentFile).filename().string();
    if (!organisation.empty())
        text += " - " + organisation;
    return text;
}

void Session::captionChanged() const
{
    if (hooks.setCaption)
        hooks.setCaption(caption());
}

bool Session::adoptFile(const std::string &path)
{
    std::error_code ec;
    // A path that cannot be made absolute is used as given; either way it is normalized lexically,
    // so "a/./b" is stored as "a/b".
    fs::path full = fs::absolute(path, ec);
    if (ec)
        full = path;
    full = full.lexically_normal();
    // The old lock is kept until the new one is held, so a refusal changes nothing.
    if (m_lock.held() && fs::equivalent(m_lock.path(), full, ec)) {
        // The same path, perhaps a new file under it after a save: follow it.
        m_lock.relock();
    } else {
        FileLock lock;
        // The new lock is taken before the old one is replaced; on failure false is returned and
        // the old path and lock are untouched.
        if (!lock.acquire(full.string()))
            return false;
        m_lock = std::move(lock);
    }
    m_currentFile = full.string();
    m_untitled = false;
    settings.directory.defaultDir = full.parent_path().string();
    addLatestFile(settings.preferences.latestFile, m_currentFile);
    captionChanged();
    return true;
}

void Session::becomeUntitled()
{
    m_lock.release();
    const fs::path folder = settings.directory.defaultDir;
    std::error_code ec;
    std::string name;
    // Tries untitled-0.qvf, untitled-1.qvf and so on in the data folder and takes the first name
    // that does not exist; the file itself is not created.
    for (int n = 0;; ++n) {
        name = (folder / ("untitled-" + std::to_string(n) + ".qvf")).string();
        if (!fs::exists(name, ec))
            break;
    }
    m_currentFile = name;
    m_untitled = true;
    captionChanged();
}

void Session::clearFile()
{
    m_lock.release();
    m_currentFile.clear();
    m_untitled = true;
    captionChanged();
}

bool Session::inUseByOthers(const std::string &path) const
{
    std::error_code ec;
    // The session's own locked file is never reported as in use, whatever fileInUse would say
    // about it.
    if (m_lock.held() && fs::equivalent(m_lock.path(), path, ec))
        return false;
    return fileInUse(path);
}

void Session::relock()
{
    if (m_lock.held())
        m_lock.relock();
}

void addLatestFile(std::array<std::string, 11> &latest, const std::string &path)
{
    std::string extension = fs::path(path).extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension is compared in lower case, so x.QVF is listed too; a path already in entry 1
    // leaves the list as it is. Entry 0 is never read or written.
    if (extension != ".qvf" || latest[1] == path)
        return;
    // Entries 1..10: drop the path where it stood, put it in front, let the tenth fall off.
    std::vector<std::string> entries;
    entries.push_back(path);
    // For example, list A, B, C with B added becomes B, A, C; empty entries and repeated paths are
    // dropped.
    for (int k = 1; k <= 10; ++k) {
        if (!latest[k].empty() && latest[k] != path &&
            std::ranges::find(entries, latest[k]) == entries.end())
            entries.push_back(latest[k]);
    }
    entries.resize(std::min<std::size_t>(entries.size(), 10));
    for (int k = 1; k <= 10; ++k)
        latest[k] = k <= static_cast<int>(entries.size()) ? entries[k - 1] : std::string();
}

std::string folderOf(const std::string &path)
{
    const std::filesystem::path p(path);
    // For example, a bare "a.qvf" gives ".".
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

void showError(Session &s, const std::string &text)
{
    s.prompter.dlg(text, 0, 0, Buttons::Ok, DialogKind::Error);
}

void refreshViews(Session &s)
{
    if (s.hooks.refreshViews)
        s.hooks.refreshViews();
}

} // namespace quivra
