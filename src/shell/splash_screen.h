// The flow the app opens with: checks the backend's app configuration and the stored sign-in
// token, then opens the sign-in scene or the home scene. It runs once per start of the scene
// that carries it, and is dropped with its object.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace Ruvi::UI {

class SplashScreen : public engine::Component {
public:
    static constexpr double TOKEN_CHECK_SECONDS = 5.0;

    const char* TypeName() const override { return "SplashScreen"; }
    void Start() override;

private:
    engine::Routine Flow();
    engine::Routine CheckConfiguration();

    bool isBlocked = false;
    bool configComplete = false;
    bool verificationSuccess = false;
    bool verificationComplete = false;
    double verifyTimeout = TOKEN_CHECK_SECONDS;
};

} // namespace Ruvi::UI
