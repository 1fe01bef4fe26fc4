// The entry of every window: the styles, the wiring of the subsystems, the
// end-to-end hooks in builds made for those tests (VITE_E2E_HOOKS=1), then the
// boot sequence.
import '../core/ui/global.css'
import '../shell/theme.css'
import './wiring'
import { boot } from '../core/boot'

if (import.meta.env.VITE_E2E_HOOKS === '1') {
  void import('./testHooks').then(({ installTestHooks }) => installTestHooks())
}
void boot()
