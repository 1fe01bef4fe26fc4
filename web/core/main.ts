import './ui/global.css'
import '../shell/theme.css'
import { boot } from './boot'

if (import.meta.env.VITE_E2E_HOOKS === '1') {
  void import('./testHooks').then(({ installTestHooks }) => installTestHooks())
}
void boot()
