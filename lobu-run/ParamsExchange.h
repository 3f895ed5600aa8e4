// How the batch runner starts an experiment: the texts typed into the parameter
// dialog's fields, then OK, through the dialog's own exchange (New Experiment).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "resources/resource.h"

struct ParamsTexts {
    // A field left alone keeps the text the dialog opens with.
    std::optional<std::string> points, maxSteps, threshold;
};

// True when the dialog accepted the texts and the document holds the new experiment;
// otherwise messages holds what the dialog said (nothing when it could not run), and
// *pnField the field it returned to (0 when none).
inline bool StartExperimentWith(CLobuDoc& doc, const ParamsTexts& texts, std::vector<std::string>& messages,
                                int* pnField = nullptr) {
    CScriptedDialogHost dialogs;
    CScriptedDialogHost::Run run;
    if (texts.points)
        run.actions.push_back(CScriptedDialogHost::TypeText(IDC_POINTS, *texts.points));
    if (texts.maxSteps)
        run.actions.push_back(CScriptedDialogHost::TypeText(IDC_STEPS, *texts.maxSteps));
    if (texts.threshold)
        run.actions.push_back(CScriptedDialogHost::TypeText(IDC_THRESHOLD, *texts.threshold));
    run.actions.push_back(CScriptedDialogHost::PressOK());
    dialogs.runs.push_back(run);

    CDialogHostScope dialogScope(&dialogs);
    CRecordingMessageHost dialogMessages;
    CMessageHostScope messageScope(&dialogMessages);
    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    messages = dialogMessages.Texts();
    if (pnField)
        *pnField = dialogs.seen.empty() ? 0 : dialogs.seen.back().nFocus;
    return doc.m_bExperiment;
}
