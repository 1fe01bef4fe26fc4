// A ground agent's bank accounts for a payable payment. The ground-agent family owns this
// path; finance reads it until that family's client offers it.
import { apiRequest, pathSegment } from '../../core/api/client'

export const groundAgentBankAccounts = async (agentID: string) => apiRequest<unknown>(`ground-agents/${pathSegment(agentID)}/bank-accounts`)
