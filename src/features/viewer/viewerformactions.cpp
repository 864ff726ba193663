#include "viewercontroller.h"

// Saving a filled copy of the form shown.

namespace zuvo {

// TODO(forms): commit the session, fill a copy and save it.
void ViewerController::saveFilledForm() {}

} // namespace zuvo
