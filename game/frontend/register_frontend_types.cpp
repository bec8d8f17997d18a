/*
 * Enters the front-end behaviours in the shared registry, each under a string name. Nothing
 * registers itself: a new behaviour needs its include above and an add line in the function below.
 */
#include "game/frontend/register_frontend_types.h"

#include "game/frontend/AboutScript.h"
#include "game/frontend/ApplicationManager.h"
#include "game/frontend/GameLoaderScript.h"
#include "game/frontend/Loading.h"
#include "game/frontend/MenuBehaviour.h"
#include "game/frontend/PauseMenuBehaviour.h"
#include "game/frontend/Rotator.h"
#include "game/frontend/SCENES.h"
#include "game/frontend/SimpleLoading.h"
#include "game/frontend/loadingbar.h"
#include "game/frontend/loadingcolorful.h"
#include "game/frontend/loadingtext.h"
#include "game/frontend/rotatetotate.h"
#include "game/frontend/simplerotate.h"
#include "game/frontend/testSCENEB.h"
#include "game/frontend/z_Ads.h"
#include "game/frontend/z_dance.h"
#include "game/frontend/z_internet.h"
#include "platform/core/registry.h"

namespace toni {

void register_frontend_types() {
    // Held by reference, so the entries go into the shared registry itself and not into a copy.
    Registry& r = Registry::shared();
    // The name is a literal apart from the type, so renaming a class leaves its registered name as
    // it was until the string is changed too.
    r.add<z_internet>("z_internet");
    r.add<z_Ads>("z_Ads");
    r.add<AboutScript>("AboutScript");
    r.add<ApplicationManager>("ApplicationManager");
    r.add<GameLoaderScript>("GameLoaderScript");
    r.add<Loading>("Loading");
    r.add<MenuBehaviour>("MenuBehaviour");
    r.add<PauseMenuBehaviour>("PauseMenuBehaviour");
    r.add<Rotator>("Rotator");
    r.add<SCENES>("SCENES");
    r.add<SimpleLoading>("SimpleLoading");
    r.add<loadingbar>("loadingbar");
    r.add<loadingcolorful>("loadingcolorful");
    r.add<loadingtext>("loadingtext");
    r.add<rotatetotate>("rotatetotate");
    r.add<simplerotate>("simplerotate");
    r.add<testSCENEB>("testSCENEB");
    r.add<z_dance>("z_dance");
}

} // namespace toni
