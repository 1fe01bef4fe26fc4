// The six host commands with their argument and answer types.
import { invokeCommand } from './bridge'

export interface RememberedLoginCredentials {
  username: string
  password: string
}

export interface YidaPrintConfig {
  font_mode?: string
  line_spacing?: number
  left_margin?: number
  feed_lines?: number
  copies?: number
  cut_paper?: boolean
}

export function appVersion(): Promise<string> {
  return invokeCommand<string>('app_version')
}

function isCredentials(value: unknown): value is RememberedLoginCredentials {
  return (
    !!value &&
    typeof value === 'object' &&
    typeof (value as RememberedLoginCredentials).username === 'string' &&
    typeof (value as RememberedLoginCredentials).password === 'string'
  )
}

/** The remembered login, or null when nothing is remembered. */
export async function loadRememberedLoginCredentials(): Promise<RememberedLoginCredentials | null> {
  const answer = await invokeCommand<unknown>('load_remembered_login_credentials')
  return isCredentials(answer) ? { username: answer.username, password: answer.password } : null
}

export async function saveRememberedLoginCredentials(credentials: RememberedLoginCredentials): Promise<void> {
  await invokeCommand('save_remembered_login_credentials', {
    username: credentials.username,
    password: credentials.password,
  })
}

export async function clearRememberedLoginCredentials(): Promise<void> {
  await invokeCommand('clear_remembered_login_credentials')
}

export async function printYidaYd583Receipt(receipt: string, config?: YidaPrintConfig | null): Promise<void> {
  await invokeCommand('print_yida_yd583_receipt', config ? { receipt, config } : { receipt })
}

/** true = written, false = the user cancelled the save dialog. */
export async function saveExportFileCommand(fileName: string, contentBase64: string): Promise<boolean> {
  return (await invokeCommand<unknown>('save_export_file', { fileName, contentBase64 })) === true
}
