#include "pages/appearance.h"

#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace appearance {
namespace {

double Linear(unsigned char channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const wxColour& colour)
{
    return 0.2126 * Linear(colour.Red()) + 0.7152 * Linear(colour.Green()) + 0.0722 * Linear(colour.Blue());
}

unsigned char Mix(unsigned char from, unsigned char to, int step, int steps)
{
    return static_cast<unsigned char>(from + (to - from) * step / steps);
}

// Applies a colour now, and again after every theme change, which brings other backgrounds and
// other theme colours to choose from.
template <typename Window, typename Apply>
void ApplyNowAndOnThemeChange(Window& window, Apply apply)
{
    apply(window);
    window.Bind(wxEVT_SYS_COLOUR_CHANGED, [&window, apply](wxSysColourChangedEvent& event) {
        event.Skip();
        apply(window);
    });
}

// The height the toolkit's widget asks for; 0 where the toolkit's own measure is to be trusted.
int NativeHeight(wxWindow& window)
{
#ifdef __WXGTK__
    // The toolkit takes a field's height from the font at its normal size, and falls short with
    // a font scale or a high DPI; once the field is shown, its measure grows with the height the
    // field was last given. GTK's own measure knows the font as it is drawn; it is taken without
    // the size the toolkit last asked for (a size request), or a field could never become lower
    // again after a change to a smaller font or DPI.
    GtkWidget* const widget = window.GetHandle();
    if (!widget)
        return 0;
    int width = -1, height = -1;
    gtk_widget_get_size_request(widget, &width, &height);
    gtk_widget_set_size_request(widget, -1, -1);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(widget, &minimum, &natural);
    gtk_widget_set_size_request(widget, width, height);
    return natural;
#else
    (void)window;
    return 0;
#endif
}

// Whether any field changed its height.
bool FitFieldsIn(wxWindow& window)
{
    bool changed = false;
    for (wxWindow* child : window.GetChildren()) {
        changed = FitFieldsIn(*child) || changed;
        auto* field = dynamic_cast<wxTextCtrl*>(child);
        if (!field || field->IsMultiLine())
            continue;
        field->SetMinSize(wxDefaultSize);
        field->InvalidateBestSize();
        const int native = NativeHeight(*field);
        const int height = native > 0 ? native : field->GetBestSize().y;
        if (height != field->GetSize().y) {
            field->SetMinSize(wxSize(-1, height));
            changed = true;
        }
    }
    return changed;
}

void ForgetMeasuredSizes(wxWindow& window)
{
    window.InvalidateBestSize();
    for (wxWindow* child : window.GetChildren())
        ForgetMeasuredSizes(*child);
}

// What every control of the window asks for now, summed up: it changes when any of them does.
wxSize MeasuredSizes(wxWindow& window)
{
    window.InvalidateBestSize();
    wxSize sum = window.GetBestSize();
    for (wxWindow* child : window.GetChildren())
        sum += MeasuredSizes(*child);
    return sum;
}

// Fits the text fields of every dialog before it shows (the heap prompt, say).
class DialogFieldFitter : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (FitFieldsIn(*dialog) && dialog->GetSizer()) {
            dialog->GetSizer()->SetSizeHints(dialog);
            dialog->CentreOnParent();
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Lays the window out again once, however many changes come together; and again while the
// toolkit's widgets still take up the new font or DPI after the notification (GTK restyles them
// over several frames), until the sizes they ask for settle.
class Refitter : private wxTimer {
public:
    Refitter(wxTopLevelWindow& window, std::function<void()> relayout)
        : m_window(&window), m_relayout(std::move(relayout))
    {}

    // The first layout measures afresh too: a control measured when it was made keeps that size
    // even after its font is set (the About page's credits), and the window would be laid out
    // for a font it does not show.
    void First()
    {
        ForgetMeasuredSizes(*m_window);
        FitFieldsIn(*m_window);
        m_relayout();
    }

    void Now()
    {
        if (!m_window)
            return;
        ForgetMeasuredSizes(*m_window);
        FitFieldsIn(*m_window);
        m_relayout();
        m_laidOutFor = MeasuredSizes(*m_window);
    }

    void Schedule()
    {
        m_checksLeft = 10;
        StartOnce(kSettleMs);
    }

private:
    static constexpr int kSettleMs = 150;

    void Notify() override
    {
        if (!m_window)
            return;
        if (MeasuredSizes(*m_window) != m_laidOutFor)
            Now();
        if (--m_checksLeft > 0)
            StartOnce(kSettleMs);
    }

    wxWeakRef<wxTopLevelWindow> m_window;
    std::function<void()> m_relayout;
    wxSize m_laidOutFor;
    int m_checksLeft = 0;
};

#ifdef __WXGTK__
// GTK tells of a new font or DPI (Xft/DPI of XSETTINGS, xrdb's Xft.dpi) through notifications of
// its settings object, which the toolkit does not pass on.
using SharedRefitter = std::shared_ptr<Refitter>;

void OnSettingNotified(GtkSettings* /*settings*/, GParamSpec* /*property*/, gpointer data)
{
    (*static_cast<SharedRefitter*>(data))->Schedule();
}

void ForgetRefitter(gpointer data, GClosure* /*closure*/)
{
    delete static_cast<SharedRefitter*>(data);
}

void FollowSystemNotifications(wxTopLevelWindow& window, const SharedRefitter& refitter)
{
    GtkSettings* const object = gtk_settings_get_default();
    if (!object)
        return;
    std::vector<gulong> ids;
    for (const char* signal : {"notify::gtk-font-name", "notify::gtk-xft-dpi"})
        ids.push_back(g_signal_connect_data(object, signal, G_CALLBACK(&OnSettingNotified),
                                            new SharedRefitter(refitter), &ForgetRefitter, GConnectFlags{}));
    window.Bind(wxEVT_DESTROY, [object, ids, &window](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == &window)
            for (gulong id : ids)
                g_signal_handler_disconnect(object, id);
    });
}
#endif

#ifdef __WXGTK__
int stillTransitions = 0;  // how many StillTransitions live
guint settingBackSource = 0; // the timeout that gives the desktop its setting back, or 0

gboolean GiveAnimationsBack(gpointer)
{
    settingBackSource = 0;
    if (GtkSettings* settings = gtk_settings_get_default())
        gtk_settings_reset_property(settings, "gtk-enable-animations"); // the desktop's value again
    return G_SOURCE_REMOVE;
}
#endif

} // namespace

double ContrastRatio(const wxColour& a, const wxColour& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour ReadableColour(const wxColour& preferred, std::initializer_list<wxColour> backgrounds, double minimum)
{
    const auto leastContrast = [&backgrounds](const wxColour& colour) {
        double least = 21;
        for (const wxColour& background : backgrounds)
            least = std::min(least, ContrastRatio(colour, background));
        return least;
    };
    if (leastContrast(preferred) >= minimum)
        return preferred;
    const wxColour target = leastContrast(*wxWHITE) > leastContrast(*wxBLACK) ? *wxWHITE : *wxBLACK;
    constexpr int steps = 20;
    for (int step = 1; step < steps; ++step) {
        const wxColour mixed(Mix(preferred.Red(), target.Red(), step, steps),
                             Mix(preferred.Green(), target.Green(), step, steps),
                             Mix(preferred.Blue(), target.Blue(), step, steps));
        if (leastContrast(mixed) >= minimum)
            return mixed;
    }
    return target;
}

void KeepTextReadable(wxTextCtrl& control)
{
    ApplyNowAndOnThemeChange(control, [](wxTextCtrl& text) {
        // A colour only just at the limit looks lighter still in the thin strokes of small type.
        constexpr double comfortable = 7.0;
        text.SetForegroundColour(
            ReadableColour(text.GetDefaultAttributes().colFg, {text.GetBackgroundColour()}, comfortable));
    });
}

void KeepLinkReadable(wxHyperlinkCtrlBase& link)
{
    ApplyNowAndOnThemeChange(link, [](wxHyperlinkCtrlBase& control) {
        // The page shows the colour of its parent panel, or the window colour where a theme gives
        // notebook pages that.
        const wxColour colour = ReadableColour(
            wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT),
            {control.GetParent()->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)},
            kReadableContrast);
        control.SetNormalColour(colour);
        control.SetVisitedColour(colour);
        control.SetHoverColour(colour);
        control.Refresh();
    });
}

StillTransitions::StillTransitions()
{
#ifdef __WXGTK__
    if (stillTransitions++ > 0)
        return;
    if (settingBackSource != 0) {
        g_source_remove(settingBackSource);
        settingBackSource = 0;
        return; // still off from the last operation
    }
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
#endif
}

StillTransitions::~StillTransitions()
{
#ifdef __WXGTK__
    // The window gets the keyboard back from the last box only after the box has gone, through
    // the window manager; its change of look then is part of the operation too.
    constexpr guint settleMs = 1000;
    if (--stillTransitions == 0)
        settingBackSource = g_timeout_add(settleMs, &GiveAnimationsBack, nullptr);
#endif
}

void FollowDesktop(wxTopLevelWindow& window, std::function<void()> relayout)
{
    static DialogFieldFitter dialogs;
    static const bool registered = (dialogs.Register(), true);
    (void)registered;

    const auto refitter = std::make_shared<Refitter>(window, std::move(relayout));
    refitter->First();
    // Windows and GTK's integer scale (GDK_SCALE) announce a new DPI themselves.
    window.Bind(wxEVT_DPI_CHANGED, [refitter](wxDPIChangedEvent& event) {
        event.Skip();
        refitter->Schedule();
    });
#ifdef __WXGTK__
    FollowSystemNotifications(window, refitter);
#endif
}

} // namespace appearance
