/*
 * Starts the application and answers its menu commands. Start-up loads the stored settings into
 * one session object, registers how documents, frames and views are made, then builds the main
 * window and runs the command line. The view switches share that session: a command changes its
 * flag, hands the value to the settings object and pushes it to the open views, while the update
 * handlers read the flag back for the menu's check mark. Exporting takes the active view through a
 * dialog, an encoder and a claimed output file.
 */
#include "shell/lobu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "experiment/decoders/qt/ImageDecoder.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"
#include "framework/Progress.h"
#include "framework/StringTable.h"
#include "framework/Translate.h"
#include "framework/WaitCursor.h"
#include "framework/qt/MDIChildWnd.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MultiDocTemplate.h"
#include "framework/qt/Translation.h"
#include "resources/resource.h"
#include "shell/AboutDlg.h"
#include "shell/ChildFrm.h"
#include "shell/LobuSettings.h"
#include "shell/MainFrm.h"
#include "view/lobuView.h"
#include "view/qt/PictureWriter.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Most view switches pair a command with an update handler under the same identifier. New and
// Print Setup go straight to the base class; Open has its own handler here for its file filters.
const AfxMapEntry<CLobuApp> kAppEntries[] = {
    AfxOnCommand(ID_APP_ABOUT, &CLobuApp::OnAppAbout),
    AfxOnCommand(ID_FILE_NEW, &CWinApp::OnFileNew),
    AfxOnCommand(ID_FILE_OPEN, &CLobuApp::OnFileOpen),
    AfxOnCommand(ID_FILE_PRINT_SETUP, &CWinApp::OnFilePrintSetup),
    AfxOnCommand(ID_VIEW_CELLS, &CLobuApp::OnViewCells),
    AfxOnUpdateCommandUI(ID_VIEW_CELLS, &CLobuApp::OnUpdateViewCells),
    AfxOnCommand(ID_VIEW_FIT, &CLobuApp::OnViewFit),
    AfxOnUpdateCommandUI(ID_VIEW_FIT, &CLobuApp::OnUpdateViewFit),
    AfxOnCommand(ID_VIEW_LARGE_MARKERS, &CLobuApp::OnViewLargeMarkers),
    AfxOnUpdateCommandUI(ID_VIEW_LARGE_MARKERS, &CLobuApp::OnUpdateViewLargeMarkers),
    AfxOnCommand(ID_VIEW_PHASES, &CLobuApp::OnViewPhases),
    AfxOnUpdateCommandUI(ID_VIEW_PHASES, &CLobuApp::OnUpdateViewPhases),
    AfxOnCommand(ID_VIEW_WIDE_LINKS, &CLobuApp::OnViewWideLinks),
    AfxOnUpdateCommandUI(ID_VIEW_WIDE_LINKS, &CLobuApp::OnUpdateViewWideLinks),
    AfxOnCommand(ID_VIEW_LARGE_TEXT, &CLobuApp::OnViewLargeText),
    AfxOnUpdateCommandUI(ID_VIEW_LARGE_TEXT, &CLobuApp::OnUpdateViewLargeText),
    AfxOnCommand(ID_VIEW_THIN_RINGS, &CLobuApp::OnViewThinRings),
    AfxOnUpdateCommandUI(ID_VIEW_THIN_RINGS, &CLobuApp::OnUpdateViewThinRings),
    AfxOnCommand(ID_VIEW_PRESENTATION, &CLobuApp::OnViewPresentation),
    AfxOnUpdateCommandUI(ID_VIEW_PRESENTATION, &CLobuApp::OnUpdateViewPresentation),
    AfxOnCommand(ID_FILE_EXPORT_PICTURE, &CLobuApp::OnFileExportPicture),
};

} // namespace

// Linked to the base class's map, so that a command without an entry in the table above can still
// be found there.
const AFX_MSGMAP CLobuApp::messageMap = {&CWinApp::messageMap, AfxEntriesOf<kAppEntries>()};

// The one application object.
CLobuApp theApp;

// The base class gets a pointer to a member of this object, which is already constructed when the
// body runs. GetSettings tests the base's profile and then returns this same member.
CLobuApp::CLobuApp() {
    SetAppProfile(&m_settings);
}

// The order matters: the settings are read before the language and the session that depend on
// them, the document template exists before the command line may open a file, and the frame is
// loaded before that file needs a window. Returning FALSE ends start-up.
BOOL CLobuApp::InitInstance() {
    AfxEnableControlContainer();
    // Images open as data through Qt's readers.
    ImageDecoder::Install();

    // Settings live under a key named after the application's title.
    SetRegistryKey("Local AppWizard-Generated Applications");
    // The recent-file list with four entries, the print-preview setting, and the
    // window's own: the cells and the pace of a run.
    LoadStdProfileSettings(4);
    // The language chosen in Help > Language, before any window shows a text.
    const CLobuSettings* pLanguage = GetSettings();
    // When the remembered language is refused, or there are no settings to ask, the fallback is
    // Romanian, the language the texts are written in.
    if (!AfxSetLanguage(QString::fromStdString(pLanguage ? pLanguage->GetLanguage() : std::string())))
        AfxSetLanguage(QStringLiteral("ro"));
    // Without settings the session keeps the values it was constructed with. The defaults passed
    // here are the session's own constants, so the settings class needs no copy of them.
    if (const CLobuSettings* pSettings = GetSettings()) {
        m_session.newViews = pSettings->GetNewViews();
        m_session.SetRunPace(pSettings->GetRunPace(CSessionSettings::kDefaultRunPace));
        m_session.SetLbgRule(pSettings->GetLbgEpsilon(CSessionSettings::kDefaultLbgEpsilon),
                             pSettings->GetLbgCap(CSessionSettings::kDefaultLbgCap));
    }

    // Every document and view reads the session's settings.
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        IDR_LOBUTYPE,
        [this] {
            // Runs each time the template needs a document, long after this function has returned;
            // it captures the application object, not a local, for that reason.
            auto pDoc = std::make_unique<CLobuDoc>();
            pDoc->UseSettings(m_session);
            return pDoc;
        },
        []() -> CMDIChildWnd* { return new CChildFrame; },
        [this] { return std::make_unique<CLobuView>(m_session); }));
    // A first Open shows the example data sets; a save never proposes their folder,
    // read-only once installed, but the one last saved to, else the documents folder.
    AfxSetFirstOpenFolder(DataFolder());
    AfxSetShippedFolder(DataFolder());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The platform may name a documents folder that does not exist; the home folder is used then.
    AfxSetDefaultSaveFolder((QFileInfo(documents).isDir() ? documents : QDir::homePath()).toStdString());
    if (const CLobuSettings* pSettings = GetSettings())
        AfxSetLastSaveFolder(pSettings->GetSaveFolder());

    // The main window; the frame owns itself once shown and is deleted on close.
    auto* pMainFrame = new CMainFrame;
    // Set before the frame loads, so that code reached during loading can already find the main
    // window through the application.
    m_pMainWnd = pMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // A frame that failed to load is never shown, so no closing would delete it; it has to be
        // released here.
        pMainFrame->deleteLater();
        return FALSE;
    }

    // The command line: without arguments, the first new document.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // The main window is shown after this point, so a command that returns false ends start-up
    // without this function having shown it.
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    // Hidden when the command line asked for it ("dde").
    if (m_nCmdShow != SW_HIDE)
        pMainFrame->show();
    return TRUE;
}

// The folder last saved to lives in the file dialogs' state while the program runs. It is copied
// into the settings first, because the base call that follows is what saves them.
void CLobuApp::SaveStdProfileSettings() {
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetSaveFolder(AfxGetLastSaveFolder());
    CWinApp::SaveStdProfileSettings();
}

void CLobuApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

void CLobuApp::OnFileOpen() {
    std::string strFileName;
    if (!AfxDoPromptFileName(strFileName, AFX_IDS_OPENFILE, true,
                             {"Experiments and points (*.lobu *.csv *.txt)",
                              "Pictures and sounds (*.png *.jpg *.jpeg *.bmp *.gif *.pgm *.ppm *.wav)",
                              "All Files (*.*)"}))
        return;
    OpenDocumentFile(strFileName);
}

// Built from the executable's folder, so the Qt application object must exist first. A program in
// /opt/lobu/bin gives /opt/lobu/share/lobu/data: cleanPath removes the ".." from the text without
// looking at the disk, and isDir then checks that the folder is there.
std::string CLobuApp::DataFolder() {
    const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lobu/data"));
    return QFileInfo(folder).isDir() ? folder.toStdString() : std::string();
}

// The session flag changes before the views are visited, so a view opened later starts with the
// same choice as those already open.
void CLobuApp::OnViewCells() {
    const bool bCells = !m_session.newViews.bCells;
    m_session.newViews.bCells = bCells;
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetCells(bCells);
    for (const auto& pTemplate : m_templateList)
        for (CDocument* pDoc : pTemplate->GetDocuments())
            for (CView* pView : pDoc->GetViews())
                if (auto* pLobuView = dynamic_cast<CLobuView*>(pView)) {
                    pLobuView->SetCellsShown(bCells);
                    pLobuView->Invalidate();
                }
}

void CLobuApp::OnUpdateViewCells(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_session.newViews.bCells ? 1 : 0);
}

// Walks templates, their documents and the documents' views; the cast skips views of another
// class. The repaint is requested after f, so f need only change the view's state.
void CLobuApp::ForEachLobuView(const std::function<void(CLobuView&)>& f) {
    for (const auto& pTemplate : m_templateList)
        for (CDocument* pDoc : pTemplate->GetDocuments())
            for (CView* pView : pDoc->GetViews())
                if (auto* pLobuView = dynamic_cast<CLobuView*>(pView)) {
                    f(*pLobuView);
                    pLobuView->Invalidate();
                }
}

// Takes the value instead of flipping it, so that the menu command can toggle it and the
// presentation command can force it. The other setters below follow the same pattern.
void CLobuApp::SetFit(bool bFit) {
    m_session.newViews.bFit = bFit;
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetFit(bFit);
    ForEachLobuView([bFit](CLobuView& view) { view.SetFitShown(bFit); });
}

void CLobuApp::OnViewFit() {
    SetFit(!m_session.newViews.bFit);
}

void CLobuApp::OnUpdateViewFit(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_session.newViews.bFit ? 1 : 0);
}

void CLobuApp::SetLargeMarkers(bool bLarge) {
    m_session.newViews.bLargeMarkers = bLarge;
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetLargeMarkers(bLarge);
    ForEachLobuView([bLarge](CLobuView& view) { view.SetLargeMarkers(bLarge); });
}

void CLobuApp::OnViewLargeMarkers() {
    SetLargeMarkers(!m_session.newViews.bLargeMarkers);
}

void CLobuApp::OnUpdateViewLargeMarkers(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_session.newViews.bLargeMarkers ? 1 : 0);
}

// Toggles in place, with no setter of its own, because the presentation command does not touch the
// phases.
void CLobuApp::OnViewPhases() {
    const bool bPhases = !m_session.newViews.bPhases;
    m_session.newViews.bPhases = bPhases;
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetPhases(bPhases);
    ForEachLobuView([bPhases](CLobuView& view) { view.SetPhasesShown(bPhases); });
}

void CLobuApp::OnUpdateViewPhases(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_session.newViews.bPhases ? 1 : 0);
}

void CLobuApp::SetWideLinks(bool bWide) {
    m_session.newViews.bWideLinks = bWide;
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetWideLinks(bWide);
    ForEachLobuView([bWide](CLobuView& view) { view.SetWideLinks(bWide); });
}

void CLobuApp::OnViewWideLinks() {
    SetWideLinks(!m_session.newViews.bWideLinks);
}

void CLobuApp::OnUpdateViewWideLinks(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_session.newViews.bWideLinks ? 1 : 0);
}

// Unlike the other setters this one also reaches the main frame, whose panels have text too. The
// cast gives null when there is no main window, and the frame is then skipped.
void CLobuApp::SetLargeText(bool bLarge) {
    m_session.newViews.bLargeText = bLarge;
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetLargeText(bLarge);
    ForEachLobuView([bLarge](CLobuView& view) { view.SetLargeText(bLarge); });
    if (auto* pFrame = dynamic_cast<CMainFrame*>(m_pMainWnd.data()))
        pFrame->SetLargeText(bLarge);
}

void CLobuApp::OnViewLargeText() {
    SetLargeText(!m_session.newViews.bLargeText);
}

void CLobuApp::OnUpdateViewLargeText(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_session.newViews.bLargeText ? 1 : 0);
}

void CLobuApp::SetThinRings(bool bThin) {
    m_session.newViews.bThinRings = bThin;
    if (CLobuSettings* pSettings = GetSettings())
        pSettings->SetThinRings(bThin);
    ForEachLobuView([bThin](CLobuView& view) { view.SetThinRings(bThin); });
}

void CLobuApp::OnViewThinRings() {
    SetThinRings(!m_session.newViews.bThinRings);
}

void CLobuApp::OnUpdateViewThinRings(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_session.newViews.bThinRings ? 1 : 0);
}

// Derived from the five flags and not stored, so switching one of them off by its own command also
// clears the presentation's check mark. Cells and phases play no part.
bool CLobuApp::IsPresentation() const {
    return m_session.newViews.bFit && m_session.newViews.bLargeMarkers && m_session.newViews.bWideLinks &&
           m_session.newViews.bLargeText && m_session.newViews.bThinRings;
}

// The target is worked out once, before the first setter: after SetFit(false) the presentation
// would no longer count as on, and asking again would turn the rest the wrong way. With only fit
// on, bOn is true and all five end on; with all five on, all go off. An earlier mixture is not
// restored.
void CLobuApp::OnViewPresentation() {
    const bool bOn = !IsPresentation();
    SetFit(bOn);
    SetLargeMarkers(bOn);
    SetWideLinks(bOn);
    SetLargeText(bOn);
    SetThinRings(bOn);
}

void CLobuApp::OnUpdateViewPresentation(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(IsPresentation() ? 1 : 0);
}

// Does nothing without an active experiment view that has a document. One index, nFilter, selects
// the filter, the extension and the format, so the three lists must keep the same order.
void CLobuApp::OnFileExportPicture() {
    CMDIChildWnd* pChild = m_pMainWnd ? m_pMainWnd->MDIGetActive() : nullptr;
    auto* pView = pChild ? dynamic_cast<CLobuView*>(pChild->GetActiveView()) : nullptr;
    if (!pView || !pView->GetDocument())
        return;
    // In the filters' order.
    static const std::vector<std::string> kFilters = {"PNG picture (*.png)", "SVG picture (*.svg)",
                                                      "Animated GIF of the steps (*.gif)",
                                                      "PDF page, as printed (*.pdf)"};
    static const char* const kExtensions[] = {".png", ".svg", ".gif", ".pdf"};
    int nFilter = 0;
    std::string strFile = pView->GetDocument()->GetTitle() + kExtensions[0];
    if (!AfxDoPromptSaveFileName(strFile, AfxCommandTip(ID_FILE_EXPORT_PICTURE), kFilters, nFilter))
        return;
    // The name's extension decides; otherwise the filter, and a bare name gets its
    // extension. A name with another extension stays as the dialog confirmed it.
    const auto dot = strFile.find_last_of("./");
    // The search stops at the last dot or slash, so a dot in a folder's name is not taken for an
    // extension: "run.v2/plot" counts as bare, "run.v2/plot.svg" has ".svg". A dot that ends the
    // name does not count either.
    const bool bDot = dot != std::string::npos && strFile[dot] == '.' && dot + 1 < strFile.size();
    std::string ext = bDot ? strFile.substr(dot) : std::string();
    // Lower case is for the comparison alone: "plot.PDF" selects the PDF format and keeps its name
    // as typed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto known = std::find(std::begin(kExtensions), std::end(kExtensions), ext);
    if (known != std::end(kExtensions)) {
        // The extension overrides the chosen filter: "plot.gif" under the PNG filter gives index
        // 2, the animation.
        nFilter = static_cast<int>(known - std::begin(kExtensions));
    } else {
        // Keeps the index within the four entries whatever the dialog returned: -1 becomes 0, 7
        // becomes 3. With the SVG filter "plot" becomes "plot.svg", while "plot.xyz" keeps its
        // name and receives SVG contents.
        nFilter = std::clamp(nFilter, 0, static_cast<int>(std::size(kExtensions)) - 1);
        if (!bDot)
            strFile += kExtensions[nFilter];
    }

    // Written whole or not at all, and refused before the work when it cannot be.
    COutputFiles outputs;
    std::string contents, why;
    // Claimed before encoding, so that a file that cannot be written is reported without a long
    // animation being made first.
    bool bDone = outputs.Claim(strFile);
    if (!bDone) {
        why = outputs.LastReason();
    } else {
        {
            // The inner block ends the wait cursor and the progress display before the file is
            // written or a message box appears.
            CWaitCursor wait;
            // Cancel ends the command here: the file was only claimed, nothing is written.
            CProgress progress(nFilter == 2 ? "Exporting the animation..." : "Exporting the picture...",
                               pView->GetDocument());
            const int nFrameMs =
                GetSettings() ? GetSettings()->GetGifFrameMs() : CLobuSettings::kDefaultGifFrameMs;
            // Index 2 is never read, since the animation has its own encoder; its entry keeps PDF
            // at index 3.
            static const PictureFormat kFormats[] = {PictureFormat::Png, PictureFormat::Svg,
                                                     PictureFormat::Png, PictureFormat::Pdf};
            bDone = nFilter == 2 ? EncodeAnimation(*pView, nFrameMs, contents, why)
                                 : EncodePicture(*pView, kFormats[nFilter], contents, why);
        }
        // The encoders fill contents in memory, so a failed encoding leaves nothing to write and
        // its own reason stands in why. A failed write replaces that with the file's reason.
        if (bDone && !outputs.Write(strFile, contents)) {
            bDone = false;
            why = outputs.LastReason();
        }
    }
    if (!bDone)
        AfxMessageBox(
            AfxFormatText(AfxTr("Shell", "The picture could not be exported to %1: %2."), strFile, why),
            MB_ICONEXCLAMATION);
}
