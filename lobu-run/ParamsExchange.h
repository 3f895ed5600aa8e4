// How the batch runner starts an experiment: the texts given for the parameter
// dialog's fields taken by the dialog's own exchange, then the new experiment the
// window's New Experiment makes of the values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "experiment/GetParams.h"
#include "experiment/lobuDoc.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "resources/resource.h"

struct ParamsTexts {
    // A field left alone keeps the text the dialog opens with.
    std::optional<std::string> points, maxSteps, threshold;
};

// True when the dialog's exchange accepted the texts and the document holds the new
// experiment; otherwise messages holds what the exchange said, and *pnField the
// field it returned to (0 when none).
inline bool StartExperimentWith(CLobuDoc& doc, const ParamsTexts& texts, std::vector<std::string>& messages,
                                int* pnField = nullptr) {
    std::map<int, std::string> fields;
    if (texts.points)
        fields[IDC_POINTS] = *texts.points;
    if (texts.maxSteps)
        fields[IDC_STEPS] = *texts.maxSteps;
    if (texts.threshold)
        fields[IDC_THRESHOLD] = *texts.threshold;
    CGetParams params(nullptr);
    doc.ProposeParams(params);
    CRecordingMessageHost exchangeMessages;
    {
        CMessageHostScope messageScope(&exchangeMessages);
        if (AfxExchangeTexts(params, fields, pnField))
            doc.NewExperiment(params);
    }
    messages = exchangeMessages.Texts();
    return doc.m_bExperiment;
}
