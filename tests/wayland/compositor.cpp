/*
 * Drives the sway compositor from tests by running shell tools: swaymsg and jq read its window
 * tree, wtype types on its virtual keyboard, and grim takes screenshots. Every tool goes through
 * Run, which throws when the command exits with a nonzero status, so a failing tool surfaces as an
 * exception in the test. ViewsOf parses jq's tab-separated rows into View records, and WaitForView
 * polls it while pumping this process's events.
 */
#include "compositor.h"

#include "gui_test.h"
#include "support/files.h"
#include "support/process.h"

#include <wx/imagpng.h>
#include <wx/log.h>

#include <sstream>
#include <stdexcept>

namespace compositor {

namespace {

// A shell word in single quotes.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // Each single quote becomes '\'': close the quote, add an escaped quote, reopen. For example,
    // it's turns into 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Every window of a client in the tree, one line each, its fields split by tabs.
const char kViewsQuery[] =
    "swaymsg -r -t get_tree | jq -r '.. | objects | select(.pid? != null) | "
    "[.id, .pid, (.name // \"\"), (.app_id // \"\"), .type, .focused, .visible, "
    ".rect.x, .rect.y, .rect.width, .rect.height, .window_rect.x, .window_rect.y, .window_rect.width, "
    ".window_rect.height] | @tsv'";

} // namespace

std::string Run(const std::string& command)
{
    const quarnel::test::ProcessResult result = quarnel::test::runProcess("/bin/sh", {"-c", command});
    if (result.status != 0)
        throw std::runtime_error(command + ": " + quarnel::test::describe(result));
    return result.out;
}

std::vector<View> ViewsOf(pid_t pid)
{
    std::vector<View> views;
    std::istringstream lines(Run(kViewsQuery));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        // The query emits exactly 15 fields per row; rows with any other count are skipped, as are
        // rows of other processes.
        if (fields.size() != 15 || std::stol(fields[1]) != pid)
            continue;
        View view;
        view.id = std::stol(fields[0]);
        view.pid = pid;
        view.title = fields[2];
        view.appId = fields[3];
        view.floating = fields[4] == "floating_con";
        view.focused = fields[5] == "true";
        view.visible = fields[6] == "true";
        view.frame = wxRect(std::stoi(fields[7]), std::stoi(fields[8]), std::stoi(fields[9]), std::stoi(fields[10]));
        // window_rect is relative to the frame, so the frame's origin is added: a frame at 100,50
        // with window_rect at 2,30 gives content at 102,80.
        view.content = wxRect(view.frame.x + std::stoi(fields[11]), view.frame.y + std::stoi(fields[12]),
                              std::stoi(fields[13]), std::stoi(fields[14]));
        views.push_back(view);
    }
    return views;
}

std::optional<View> WaitForView(pid_t pid, const std::string& title, int seconds)
{
    // The deadline is in milliseconds: the default 20 seconds gives 20000.
    const wxMilliClock_t end = wxGetLocalTimeMillis() + seconds * 1000;
    while (wxGetLocalTimeMillis() < end) {
        for (const View& view : ViewsOf(pid))
            if (view.visible && (title.empty() || view.title == title))
                return view;
        // Pumping between polls lets this process's own windows get mapped while it waits.
        guitest::PumpEvents(50);
    }
    return std::nullopt;
}

void Type(const std::string& text)
{
    // A short pause between keys, as a typist makes: a burst can outrun the client's keymap.
    Run("wtype -d 20 -- " + Quoted(text));
}

void PressKey(const std::string& key)
{
    Run("wtype -k " + Quoted(key));
}

void Close(const View& view)
{
    Run("swaymsg -q '[con_id=" + std::to_string(view.id) + "]' kill");
}

wxImage Screenshot(const wxRect& area)
{
    const quarnel::test::ScratchFolder folder;
    const std::string file = (folder / "screen.png").string();
    std::ostringstream geometry;
    // grim's geometry is "x,y wxh", for example "10,20 300x200"; the space is why it is quoted.
    geometry << area.x << ',' << area.y << ' ' << area.width << 'x' << area.height;
    Run("grim -g " + Quoted(geometry.str()) + " " + Quoted(file));
    wxLogNull quiet;
    // The PNG handler is added only when absent, so repeated screenshots never register it twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    return wxImage(file, wxBITMAP_TYPE_PNG);
}

} // namespace compositor
