// Permanent main-window handler of the account-settings window (loaded by the shell).
import { registerMainWindowHandler } from '../handlers/registry'
import { installAccountSettingsHandler } from './handler'

registerMainWindowHandler('account-settings', installAccountSettingsHandler)
